/*
 * Checks how a dialect is found by its name and back, and which dialects nest comments or reserve
 * the class words.
 */
#include "platform/dialect.h"

#include <gtest/gtest.h>

namespace kempt {
namespace {

TEST(DialectNamed, KnowsEveryDialectInAnyLetterCaseAndNothingElse) {
  struct Case {
    const char* name;
    std::optional<Dialect> dialect;
  };
  // Near misses guard against matching by prefix: "objfp" is one letter short, "objfpcx" one too
  // long, and "delphiunicode" starts with a known name.
  const Case cases[] = {
      {"bp7", Dialect::bp7},     {"BP7", Dialect::bp7},           {"tp", Dialect::tp},
      {"FPC", Dialect::fpc},     {"ObjFPC", Dialect::objfpc},     {"delphi", Dialect::delphi},
      {"", std::nullopt},        {"auto", std::nullopt},          {"objfp", std::nullopt},
      {"objfpcx", std::nullopt}, {"delphiunicode", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialectNamed(c.name), c.dialect) << c.name;
  }
  for (Dialect d : {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    EXPECT_EQ(DialectNamed(DialectName(d)), d);
  }
}

// The two answers are independent: fpc nests comments without class words, delphi has class words
// without nesting, and objfpc has both.
TEST(Dialect, CommentsNestAndClassWordsAreReservedOnlyWhereTheCompilerSaysSo) {
  EXPECT_FALSE(CommentsNest(Dialect::bp7));
  EXPECT_FALSE(CommentsNest(Dialect::tp));
  EXPECT_TRUE(CommentsNest(Dialect::fpc));
  EXPECT_TRUE(CommentsNest(Dialect::objfpc));
  EXPECT_FALSE(CommentsNest(Dialect::delphi));
  EXPECT_FALSE(HasClassWords(Dialect::bp7));
  EXPECT_FALSE(HasClassWords(Dialect::tp));
  EXPECT_FALSE(HasClassWords(Dialect::fpc));
  EXPECT_TRUE(HasClassWords(Dialect::objfpc));
  EXPECT_TRUE(HasClassWords(Dialect::delphi));
}

}  // namespace
}  // namespace kempt
