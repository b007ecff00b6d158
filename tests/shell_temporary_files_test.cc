/*
 * Pins the file name for chosen numbers, from 0 up to 1000, where three digits no longer suffice
 * and the name is empty.
 */
#include "shell/temporary_files.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

TEST(TemporaryName, KemptDollarsFirstThenThreeDigits) {
  EXPECT_EQ(TemporaryName(0), "KEMPT.$$$");
  EXPECT_EQ(TemporaryName(1), "KEMPT.001");
  EXPECT_EQ(TemporaryName(42), "KEMPT.042");
  EXPECT_EQ(TemporaryName(999), "KEMPT.999");
  EXPECT_EQ(TemporaryName(1000), "");
}

}  // namespace
}  // namespace kempt
