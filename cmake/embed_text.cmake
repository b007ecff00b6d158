# Writes the bytes of INPUT into OUTPUT as a C++ array, kBuiltinKeywordsText.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from the built-in keyword tables; do not edit.\n"
"#include <cstddef>\n"
"namespace kempt {\n"
"extern const char kBuiltinKeywordsText[] = {\n${bytes}0};\n"
"extern const std::size_t kBuiltinKeywordsTextSize = ${byte_count};\n"
"}  // namespace kempt\n")
