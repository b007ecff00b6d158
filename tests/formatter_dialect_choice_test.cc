// The dialect a file is read in when the run leaves it to the file: its {$mode}, its name,
// and the forms no Borland Pascal program holds, with the Borland Pascal programs that use
// the same words as names.
#include <gtest/gtest.h>

#include <string>

#include "formatter/format.h"
#include "platform/dialect.h"

namespace kempt {
namespace {

// Checks ChooseDialect as a function of two inputs, the text and the file name, against an
// expected dialect. Most of the checking is a table: one loop feeds each row to the call, and rows
// share nothing, so they can be added or moved freely. The second test takes one text that is
// decided by a single class heading and cuts it at every length, which pins the exact byte at
// which the answer changes from bp7 to objfpc. Neither test opens a file; the name is only a
// string handed over with the text.
struct ChoiceCase {
  // Used only in the failure message, so it has no effect on the outcome. A label that states the
  // rule under test makes a failing row readable without looking it up.
  const char* what;
  // Built from a literal, so a NUL byte inside it would end the text there without a warning; a
  // row that needs one has to construct the string with an explicit length.
  std::string text;
  // Decides only through its extension, and only when no mode or switch in the text has decided
  // first. With .pas, .inc or no extension the forms in the text settle it. An empty name means
  // standard input. Folder names must not count: "dir.pas/p.dpr" gives delphi by its last part,
  // and "a.pp/p" has no extension at all.
  const char* fileName;
  // The bp7 value is what remains when nothing in the text or the name decides. A row that shows a
  // form being ignored therefore needs a text whose wrong reading would give something else: a
  // mode objfpc inside a comment expects bp7, and would give objfpc if it were obeyed.
  Dialect dialect;
};

// The rows fix an order of precedence: a known mode, then a modeswitch or the long-string switch,
// then the extension, then the forms in the text. For example, "var s: string; // note" behind
// {$mode tp} stays tp, but behind {$mode unknown} the line comment makes it fpc. The try and
// finally text gives objfpc under p.pp, since fpc from a name can be refined, yet delphi under
// p.dpr. Generic brackets give delphi only together with another form such as a class; alone they
// leave bp7, and specialize turns the answer to objfpc.
const ChoiceCase kChoiceCases[] = {
    // The mode directive, in any letter case, in either form of braces, under {$ifdef FPC}.
    {"mode objfpc", "{$mode objfpc}{$H+}\nunit u;\n", "u.pas", Dialect::objfpc},
    {"mode in capitals", "{$MODE DELPHI}\nunit u;\n", "u.pas", Dialect::delphi},
    {"mode tp", "{$mode tp}\nprogram p;\n", "p.pas", Dialect::tp},
    {"mode fpc", "{$mode fpc}\nprogram p;\n", "p.pas", Dialect::fpc},
    {"mode delphiunicode", "{$mode delphiunicode}\n", "p.pas", Dialect::delphi},
    {"mode macpas reads as tp", "{$mode macpas}\nunit u;\n", "u.pas", Dialect::tp},
    {"paren-star directive", "(*$mode objfpc*)\nprogram p;\n", "p.pas", Dialect::objfpc},
    {"blanks before the name", "{$mode\t  objfpc }\n", "p.pas", Dialect::objfpc},
    {"under ifdef FPC", "{$ifdef FPC}\n  {$mode delphi}\n{$endif}\nunit u;\n", "u.pas",
     Dialect::delphi},
    {"the mode wins over the extension", "{$mode objfpc}\n", "p.pp", Dialect::objfpc},
    {"the mode wins over the sniff", "{$mode tp}\nvar s: string; // note\n", "p.pas", Dialect::tp},
    {"the first mode counts", "{$mode objfpc}\n{$mode delphi}\n", "p.pas", Dialect::objfpc},
    {"an unknown mode is no mode", "{$mode unknown}\nvar s: string; // note\n", "p.pas",
     Dialect::fpc},
    {"modeswitch alone", "{$modeswitch exceptions}\nprogram p;\n", "p.pas", Dialect::fpc},
    {"modeswitch before the extension", "{$modeswitch class}\n", "p.dpr", Dialect::fpc},
    // The long-string switch is Free Pascal's: under it a parted literal is another constant.
    {"long strings on", "{$H+}\nbegin end.\n", "p.pas", Dialect::fpc},
    {"long strings among switches", "{$I-,h-}\nbegin end.\n", "p.pas", Dialect::fpc},
    {"long strings by name", "{$LONGSTRINGS ON}\nbegin end.\n", "p.pas", Dialect::fpc},
    {"other switches are Borland Pascal's", "{$I-,R+}{$X+}\nbegin end.\n", "p.pas", Dialect::bp7},
    {"a switch letter H in a comment", "{H+}\nbegin end.\n", "p.pas", Dialect::bp7},
    {"a mode wins over the switch", "{$H+}{$mode delphi}\nbegin end.\n", "p.pas", Dialect::delphi},
    {"modeswitch and a mode", "{$modeswitch out}{$mode objfpc}\n", "p.pas", Dialect::objfpc},

    // Not a mode directive: inside comments and strings, other directives.
    {"in a brace comment", "{ {$mode objfpc} }\nbegin end.\n", "p.pas", Dialect::bp7},
    {"in a line comment", "// {$mode delphi}\n", "p.pas", Dialect::fpc},
    {"in a paren-star comment", "(* old: {$mode objfpc} *)\nbegin end.\n", "p.pas", Dialect::bp7},
    {"in a string", "begin s := '{$mode objfpc}'; end.\n", "p.pas", Dialect::bp7},
    {"a memory directive", "{$M 16384,0,655360}\n{$modern}\nbegin end.\n", "p.pas", Dialect::bp7},
    {"after the final end", "begin\nend.\n{$mode objfpc}\n", "p.pas", Dialect::bp7},
    {"after an end in a branch",
     "unit u;\n{$ifdef NODEBUG}\nimplementation\nend.\n{$else}\ninterface\n{$ifdef X}{$endif}\n"
     "{$mode objfpc}\n{$endif}\n",
     "u.pas", Dialect::objfpc},

    // The extension, in any letter case, before the sniff; a Free Pascal name is refined by
    // the forms of exceptions and classes.
    {".pp", "unit u;\n", "src/u.pp", Dialect::fpc},
    {".PP", "unit u;\n", "U.PP", Dialect::fpc},
    {".lpr", "program p;\n", "p.lpr", Dialect::fpc},
    {".dpr", "program p;\n", "dir.pas/p.dpr", Dialect::delphi},
    {".dpk", "package p;\n", "p.DPK", Dialect::delphi},
    {".pp refined by exceptions", "begin try x; finally y; end; end.\n", "p.pp", Dialect::objfpc},
    {".pp not refined by a line comment", "begin x; // y\nend.\n", "p.pp", Dialect::fpc},
    {".dpr not refined", "begin try x; finally y; end; end.\n", "p.dpr", Dialect::delphi},
    {"a folder named .pp", "program p;\n", "a.pp/p", Dialect::bp7},
    {"a name without an extension", "program p;\n", "pp", Dialect::bp7},
    {"no name (standard input)", "program p;\n", "", Dialect::bp7},

    // Each form of the sniff gives objfpc.
    {"try finally",
     "begin\n  L := TList.Create;\n  try\n    L.Add(1);\n  finally\n    L.Free;\n  end;\nend.\n",
     "p.pas", Dialect::objfpc},
    {"try except", "begin try X := 1 except on E: Exception do ; end; end.\n", "p.pas",
     Dialect::objfpc},
    {"class with a parent", "type\n  TFoo = class(TObject)\n  end;\n", "u.pas", Dialect::objfpc},
    {"class forward", "type TFoo = class;\n", "u.pas", Dialect::objfpc},
    {"class of", "type TFooClass = class of TFoo;\n", "u.pas", Dialect::objfpc},
    {"class with a field", "type TFoo=Class FX: Integer; end;\n", "u.pas", Dialect::objfpc},
    {"class function at a line start", "  class function Create: TFoo;\n", "u.inc",
     Dialect::objfpc},
    {"class var", "class var Count: Integer;\n", "u.inc", Dialect::objfpc},
    {"class operator", "class operator Add(a, b: T): T;\n", "u.inc", Dialect::objfpc},
    {"property with a type", "  property X: Integer read FX;\n", "u.inc", Dialect::objfpc},
    {"property with an index", "property Items[I: Integer]: T read Get; default;\n", "u.inc",
     Dialect::objfpc},
    {"property read again", "property X read FX;\n", "u.inc", Dialect::objfpc},
    {"initialization", "unit u;\ninterface\nimplementation\ninitialization\n  Init;\nend.\n",
     "u.pas", Dialect::objfpc},
    {"finalization", "finalization\n  Done;\nend.\n", "u.pas", Dialect::objfpc},
    {"objcclass", "type NSFoo = objcclass external (NSObject)\n", "u.pas", Dialect::objfpc},
    {"objcprotocol", "type P = objcprotocol\n", "u.pas", Dialect::objfpc},
    {"resourcestring", "resourcestring\n  SHello = 'hello';\n", "u.pas", Dialect::objfpc},
    {"threadvar", "threadvar\n  Depth: Integer;\n", "u.pas", Dialect::objfpc},
    {"generic", "type generic TStack<T> = class end;\n", "u.pas", Dialect::objfpc},
    {"specialize", "type TInts = specialize TFPGList<Integer>;\n", "u.pas", Dialect::objfpc},
    {"operator declaration", "operator + (a, b: TVec): TVec;\n", "u.pas", Dialect::objfpc},
    {"assignment operator", "operator := (a: Integer): TVec;\n", "u.pas", Dialect::objfpc},
    {"a named operator", "operator and (a, b: TSet): TSet;\n", "u.pas", Dialect::objfpc},
    // A line broken after a symbol goes on: the wrap pass may put a name operator there.
    {"operator continuing a broken line", "type T = record\n  x: T&\n  operator = (;\nend;\n",
     "u.inc", Dialect::bp7},
    {"operator after a directive", "end;\n{$ifdef X}\noperator + (a, b: T): T;\n", "u.pas",
     Dialect::objfpc},

    // Generic brackets without specialize: delphi; with it, objfpc.
    {"delphi generics", "type TStack<T> = class\n  FItems: TList<T>;\nend;\n", "u.pas",
     Dialect::delphi},
    {"delphi generics closed by >=", "type TStack<T>=class end;\n", "u.pas", Dialect::delphi},
    {"constraints", "type TBox<T: class; U> = class end;\n", "u.pas", Dialect::delphi},
    {"generics and specialize", "type TL = specialize TFPGList<T>;\n  TC = class(TL) end;\n",
     "u.pas", Dialect::objfpc},
    {"generic brackets alone decide nothing", "var L: TList<Integer>;\n", "u.pas", Dialect::bp7},
    {"comparisons are no brackets", "type T = class end;\nbegin if a<b then x := c>d; end.\n",
     "p.pas", Dialect::objfpc},

    // A // comment alone: fpc; with a block form: objfpc.
    {"line comment", "begin\n  x := 1; // one\nend.\n", "p.pas", Dialect::fpc},
    {"line comment and a class", "// note\ntype T = class end;\n", "u.pas", Dialect::objfpc},

    // Borland Pascal programs that use the same words as names.
    {"Try as a variable",
     "VAR Try, Slash: BYTE;\nBEGIN\n  Try := 1;\n  IF Try > 0 THEN Finally;\nEND.\n", "p.pas",
     Dialect::bp7},
    {"raise as a function", "function raise(x: Real): Real;\nbegin raise := x * 2 end;\n", "p.pas",
     Dialect::bp7},
    {"Try called before Finally", "begin Try(1); Finally; end.\n", "p.pas", Dialect::bp7},
    {"if Try then", "begin if Try then Finally; end.\n", "p.pas", Dialect::bp7},
    {"class as a name", "var Class: Integer;\nbegin Class := 1; if x = Class then y; end.\n",
     "p.pas", Dialect::bp7},
    {"property as a name", "var Property: Integer;\nbegin\nProperty := 1;\nend.\n", "p.pas",
     Dialect::bp7},
    {"Initialization as a procedure",
     "procedure Initialization;\nbegin end;\nbegin\n  Initialization;\nend.\n", "p.pas",
     Dialect::bp7},
    {"Operator as a variable", "begin\nOperator := '+';\nOperator(1);\nend.\n", "p.pas",
     Dialect::bp7},
    {"object types stay", "type TFoo = object(TBase)\n  procedure Run; virtual;\nend;\n", "u.pas",
     Dialect::bp7},
    {"try and finally in comments",
     "{ try this first, finally that }\n(* try\n  x;\nfinally *)\nbegin end.\n", "p.pas",
     Dialect::bp7},
    {"try and finally in strings", "begin s := 'try x; finally y'; end.\n", "p.pas", Dialect::bp7},
    {"class in a comment and a string", "{ TFoo = class(TBar) }\nbegin s := '= class;'; end.\n",
     "p.pas", Dialect::bp7},
    {"a directive's text is no code", "{$I class.inc}\n{$DEFINE try}\nbegin end.\n", "p.pas",
     Dialect::bp7},
    {"escaped names", "begin &try := 1; x := &Class; end.\n", "p.pas", Dialect::bp7},
    {"a class after an end in a branch",
     "{$IFDEF X}\nbegin end.\n{$ENDIF}\ntype T = class end;\nbegin end.\n", "p.pas",
     Dialect::objfpc},
    {"a class after the end that follows the branches",
     "{$IFDEF X}\nbegin end.\n{$ENDIF}\nbegin end.\ntype T = class end;\n", "p.pas", Dialect::bp7},
    {"prose after the final end",
     "begin\nend.\nTry it, then press a key. Finally the class = class; ends.\n// done\n", "p.pas",
     Dialect::bp7},
    {"two slashes in a string", "begin s := 'http://x'; end.\n", "p.pas", Dialect::bp7},
    {"the assembler's words", "begin asm\n  mov ax, try\n  finally: nop\nend; end.\n", "p.pas",
     Dialect::bp7},
    {"an unclosed comment hides the rest", "begin { try\nx; finally\n", "p.pas", Dialect::bp7},
    {"an unclosed string ends at its line", "begin s := 'try\n; x := 1;\nend.\n", "p.pas",
     Dialect::bp7},
    {"empty", "", "p.pas", Dialect::bp7},
};

// Runs the whole table in one test. The checks are EXPECT and not ASSERT, so a wrong row does not
// stop the loop and a single run lists each row that a change to the rules has broken.
TEST(ChooseDialect, FromTheModeTheNameAndTheForms) {
  for (const ChoiceCase& c : kChoiceCases) {
    // Both sides go through DialectName so that a failure shows names and not the raw values of
    // the enumeration. The row's text is printed too, because the label alone does not show which
    // words were read.
    EXPECT_EQ(DialectName(ChooseDialect(c.text, c.fileName)), DialectName(c.dialect))
        << c.what << "\n"
        << c.text;
  }
}

// The text holds no mode, switch or line comment, and its name ends in .pas, so the class heading
// is the only thing that can lead to objfpc. That makes the point of decision a single known
// offset.
TEST(ChooseDialect, CrLfTextsAndTextsCutAnywhere) {
  // DOS line ends count as line ends; a text cut at any byte (the first part of a large
  // file) is read as far as it goes, and never past its end.
  const std::string text =
      "unit u;\r\ninterface\r\ntype\r\n  TFoo = class(TObject)\r\n  end;\r\nimplementation\r\n"
      "end.\r\n";
  // The uncut text comes first: if CR LF line ends alone upset the reading, this fails by itself,
  // apart from any trouble with cuts.
  EXPECT_EQ(ChooseDialect(text, "u.pas"), Dialect::objfpc);
  // The parenthesis lies at offset 40, so decided is 41, the shortest length that includes it. At
  // 40 the text ends in "= class", which is not yet enough: a parent, a semicolon or a member must
  // follow before the word counts as a type. Should an edit of the text remove "(TObject)", find
  // returns npos and the sum wraps to 0; the loop then expects objfpc of the empty text and fails
  // at once.
  const std::size_t decided = text.find("(TObject)") + 1;
  // Both ends are included: size 0 is the empty text and size 81 the whole of it, which makes 82
  // cuts.
  for (std::size_t size = 0; size <= text.size(); ++size) {
    const std::string cut = text.substr(0, size);  // its own allocation, so reads past it show
    // Lengths 0 to 40 must give bp7 and 41 to 81 objfpc, so nothing behind the heading, the final
    // end included, may take the decision back. The name has to stay neutral here: with u.pp the
    // short cuts would give fpc, and with u.dpr the answer would be delphi. The size printed on
    // failure is the length of the cut that went wrong.
    EXPECT_EQ(ChooseDialect(cut, "u.pas"), size >= decided ? Dialect::objfpc : Dialect::bp7)
        << size;
  }
}

}  // namespace
}  // namespace kempt
