cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
# Fails when a source under src/ includes a header of a folder its library does not link, or
# a header of the formatter other than its public one:
#
#   cmake -DSOURCE_DIR=<repo>/src -P check_layering.cmake
#
# The allowed folders mirror the target_link_libraries of src/CMakeLists.txt.
set(allowed_platform platform)
set(allowed_keywords keywords platform)
set(allowed_formatter formatter keywords platform)
set(allowed_proof proof platform)
set(allowed_shell shell proof formatter keywords platform)
# The headers of a folder that the other folders may include; a folder not named here shows
# all of its headers.
set(public_formatter format.h)

set(faults "")
foreach(folder platform keywords formatter proof shell)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      string(REGEX REPLACE "^#include \"[a-z_]+/([^\"]*)\".*" "\\1" header "${line}")
      set(hidden FALSE)
      if(NOT included STREQUAL folder AND DEFINED public_${included})
        if(NOT header IN_LIST public_${included})
          set(hidden TRUE)
        endif()
      endif()
      if(NOT included IN_LIST allowed_${folder} OR hidden)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND faults "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR
          "Includes that reach a folder the library does not link, or a header that folder "
          "keeps to itself:\n${faults}")
endif()
