// The status numbers of the file layer. 0 is success; every failure is one of these numbers,
// or, for a host error without a DOS counterpart, kHostErrorBase plus the host's errno.
#pragma once

#include <cstdint>

namespace kempt {

using Status = std::uint16_t;

inline constexpr Status kFileNotFound = 2;
inline constexpr Status kPathNotFound = 3;
inline constexpr Status kAccessDenied = 5;
inline constexpr Status kNotEnoughMemory = 8;  // the directory search and the dictionary
inline constexpr Status kNoMoreFiles = 18;
inline constexpr Status kNotSupported = 50;  // the file system cannot do it (hard links)
inline constexpr Status kFileExists = 80;    // a new name that is already taken
inline constexpr Status kDiskReadError = 100;
inline constexpr Status kDiskWriteError = 101;
inline constexpr Status kWriteProtected = 150;
inline constexpr Status kDriveNotReady = 152;
inline constexpr Status kHeapOverflow = 203;  // memory short during file work

/// Host errors that have no DOS number are reported as this base plus errno.
inline constexpr Status kHostErrorBase = 1000;

}  // namespace kempt
