// The Pascal dialects a text may be written in. The formatter's rules, the proof's lexer and
// the shell's choice of dialect for each file all speak of them, so they live at the bottom.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kempt {

/// Borland Pascal 7 is the original language and the default: its files keep exactly the
/// bytes they always had. The Free Pascal modes and Delphi add lexical forms (in every
/// dialect, since none can occur in valid Borland Pascal) and block words (only where the
/// dialect reserves them).
enum class Dialect : std::uint8_t {
  bp7,     // Borland Pascal 7.0
  tp,      // Free Pascal's tp mode
  fpc,     // Free Pascal's default mode
  objfpc,  // Free Pascal's objfpc mode (Lazarus)
  delphi,  // Delphi, and Free Pascal's delphi mode
};

/// The dialect's name as the command line and a {$mode} directive spell it, in lower case.
constexpr std::string_view DialectName(Dialect dialect) {
  switch (dialect) {
    case Dialect::bp7:
      return "bp7";
    case Dialect::tp:
      return "tp";
    case Dialect::fpc:
      return "fpc";
    case Dialect::objfpc:
      return "objfpc";
    case Dialect::delphi:
      return "delphi";
  }
  return "bp7";
}

/// The dialect a name stands for, in any letter case; none for an unknown name.
std::optional<Dialect> DialectNamed(std::string_view name);

/// Whether `{ }` and `(* *)` comments nest, as Free Pascal reads them in its fpc and objfpc
/// modes; in Borland Pascal, tp and delphi the first closer ends a comment.
constexpr bool CommentsNest(Dialect dialect) {
  return dialect == Dialect::fpc || dialect == Dialect::objfpc;
}

/// Whether string constants joined by '+' are the constant their joined text is, so that a
/// long literal may be parted into two: in Borland Pascal, where every string constant is a
/// ShortString. Where {$H+} may make a constant of more than 255 characters an AnsiString,
/// 'ab' + 'cd' may be another type than 'abcd'.
constexpr bool JoinedLiteralsAreOneConstant(Dialect dialect) {
  return dialect == Dialect::bp7;
}

/// Whether the dialect reserves the words of exceptions and classes (try, except, finally,
/// raise, class, property, ...), so that they may open and close blocks.
constexpr bool HasClassWords(Dialect dialect) {
  return dialect == Dialect::objfpc || dialect == Dialect::delphi;
}

}  // namespace kempt
