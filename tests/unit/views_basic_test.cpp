// The BASIC view from bytes built here: keywords and their spacing, the
// characters, hidden numbers, control codes, programs cut off, the
// autostart line, the variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basicbuilder.h"
#include "views/basic.h"

namespace {

using namespace basicbuilder;
using Strings = std::vector<std::string>;

// Feeds hand-built program files to the BASIC lister and compares the lines, the notes and the
// count of program lines with what each case expects. A case holds the raw bytes and, separately,
// the two lengths a catalog would give, so the tests can make the lengths disagree with the bytes.
// One function runs every case, and both tests are tables looped through it. The first table is
// about program lines and damage to them, the second about what follows the program: the autostart
// line and the variables.
struct Case {
  // Shown in each failure message, which is the only way to tell cases of one table apart.
  const char* name;
  Bytes bytes;
  int programLength;
  // Counts from the start of the file, so it includes the program. Equal to programLength it means
  // no variables, and below it the lister gives a note and shows none.
  int programAndVariablesLength;
  Strings lines;
  // Expected in full: a case with no notes also checks that the lister has nothing to remark on.
  Strings notes;
};

int Size(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

// A file of a program alone.
Case ProgramCase(const char* name, const Bytes& program, Strings lines, Strings notes = {}) {
  // Both lengths equal the size of the bytes, so nothing is left over for variables or an
  // autostart line. Cases that need other lengths fill in a Case directly.
  return {name, program, Size(program), Size(program), std::move(lines), std::move(notes)};
}

void ExpectListing(const Case& c) {
  // The lengths are kept as int so that cases can add sizes, and are narrowed here to 16 bits; a
  // case must stay at 65535 or below to arrive unchanged.
  views::BasicListing listing = views::ListBasic(c.bytes, static_cast<uint16_t>(c.programLength),
                                                 static_cast<uint16_t>(c.programAndVariablesLength));
  Strings lines;
  for (const views::Line& line : listing.lines) lines.push_back(views::Utf8(line));
  // On failure this leaves the function and not the test, so the tables go on with their next
  // case. It also keeps the loop below from reading past the shorter list.
  ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.name << ", line " << i;
  EXPECT_EQ(listing.notes, c.notes) << c.name;
  // The expected count is worked out from the expected lines, so cases need not state it. It stops
  // at the first empty line, "Autostart" line or "Variables:". The autostart case gives 1, and the
  // case with no program gives 0 because its first line is already "Variables:".
  std::size_t programLines = 0;
  while (programLines < c.lines.size() && !c.lines[programLines].empty() &&
         c.lines[programLines].rfind("Autostart", 0) != 0 && c.lines[programLines] != "Variables:") {
    ++programLines;
  }
  EXPECT_EQ(listing.programLineCount, programLines) << c.name;
}

// Six bytes: two for the line number, two for the length, the STOP token and ENTER. The offset 6
// in many expected notes is the position just after this line.
const Bytes stopLine = ProgramLine(10, {0xE2});  // 10 STOP

TEST(ListBasic, ListsProgramsAsTheSpectrumDoes) {
  // Line number 20, high byte first, followed by one byte of the two-byte length field, so the
  // program ends in the middle of the header.
  const Bytes atLength = {0x00, 0x14, 0x05};
  const std::vector<Case> cases = {
      ProgramCase("keywords",
                  Join({ProgramLine(10, Join({{0xF5, 0xAC},
                                              Number("1", 1),
                                              Ascii(","),
                                              Number("2", 2),
                                              Ascii(";\"x\":"),
                                              {0xEC},
                                              Number("10", 10)})),
                        ProgramLine(20, Join({{0xF1},
                                              Ascii("a="),
                                              {0xBA, 0xA5},
                                              Ascii("*"),
                                              Number("10", 10),
                                              Ascii(": "),
                                              {0xFA},
                                              Ascii("a"),
                                              {0xC9},
                                              Number("1", 1),
                                              {0xCB, 0xE2}})),
                        ProgramLine(30, Join({{0xD3},
                                              Number("4", 4),
                                              Ascii(":"),
                                              {0xD4},
                                              Number("4", 4),
                                              Ascii(":"),
                                              {0xEE, 0xA6},
                                              Ascii(";"),
                                              {0xA7}})),
                        ProgramLine(40, {0xA3}), ProgramLine(50, Join({{0xA4}, Ascii("\"a\":"), {0xEA, 0xA3, 0xA4}})),
                        ProgramLine(9999, Join({{0xCE}, Ascii("f(x"), {0x0E, 0, 0, 0, 0, 0}, Ascii(")=x*x")})),
                        ProgramLine(10000, {0xFB})}),
                  {"  10 PRINT AT 1,2;\"x\": GO TO 10", "  20 LET a=INT RND*10: «»IF a<>1 THEN STOP ",
                   "  30 OPEN #4: CLOSE #4: INPUT INKEY$;PI", "  40 SPECTRUM ",
                   "  50 PLAY \"a\": REM «»SPECTRUM «»PLAY ", "9999 DEF FN f(x)=x*x", "10000 CLS "}),
      ProgramCase("characters",
                  ProgramLine(1, Join({{0xF5},
                                       Ascii("\""),
                                       {0x90, 0x91, 0xA3, 0xA4, 0x80, 0x81, 0x82, 0x87, 0x8F},
                                       Ascii("`"),
                                       {0x7F},
                                       Ascii("\\^\"")})),
                  {"   1 PRINT \"ⒶⒷⓉⓊ\u00A0▝▘▜█£©\\\\^\""}),
      ProgramCase(
          "numbers",
          Join({ProgramLine(10, Join({{0xF9, 0xC0}, Number("0", 23296)})),
                ProgramLine(20, Join({{0xF1},
                                      Ascii("a="),
                                      Number("1e10", 1e10),
                                      Ascii("+"),
                                      Number("3.14159265", 3.14159265),
                                      Ascii("+"),
                                      Number(".5", .5),
                                      Ascii("+"),
                                      {0xC4},
                                      Number("101", 5)})),
                ProgramLine(30, Join({{0xF5},
                                      Number("2", 3),
                                      Ascii(","),
                                      {0xC4},
                                      Number("101", 6),
                                      Ascii(","),
                                      Number("1E3", 1000),
                                      Ascii(","),
                                      Number("1 000", 1000)})),
                ProgramLine(40, Join({{0xF1},
                                      Ascii("a1=-"),
                                      Number("0.5", 0.5),
                                      Ascii(":"),
                                      {0xF5},
                                      Number("0.1", 0.1 * (1 + 4e-10))})),
                ProgramLine(50, Join({{0xEA}, Number("5", 7)}))}),
          {"  10 RANDOMIZE USR 0«=23296»", "  20 LET a=1e10+3.14159265+.5«#0E 80 00 00 00 00»+BIN 101",
           "  30 PRINT 2«=3»,BIN 101«=6»,1E3,1«#» 000«=1000»",
           "  40 LET a1=-0.5«#0E 80 00 00 00 00»: PRINT 0.1«#0E 7D 4C CC CC CE»", "  50 REM 5«#0E 00 00 07 00 00»"}),
      ProgramCase("controls",
                  Join({ProgramLine(10, Join({{0xF5, 0x10, 0x02},
                                              Ascii("\"red\""),
                                              {0x11, 0x07, 0x12, 0x01, 0x13, 0x00, 0x14, 0x01, 0x15, 0x00, 0x16, 0x03,
                                               0x05, 0x17, 0x0A, 0x00, 0x06, 0x00}})),
                        ProgramLine(20, {0xEA, 'x', 0x16, 0x01}), ProgramLine(30, {0xEA, 'a', 0x0D, 'b'})}),
                  {"  10 PRINT «INK 2»\"red\"«PAPER 7»«FLASH 1»«BRIGHT 0»«INVERSE 1»«OVER 0»«AT 3,5»«TAB 10»♠·",
                   "  20 REM x«AT 1,?»", "  30 REM a♪b"}),
      {"cut in a line",
       Join({stopLine, ProgramLine(20, Join({{0xEA}, Ascii("hello")}))}),
       Size(stopLine) + 7,
       Size(stopLine) + 7,
       {"  10 STOP ", "  20 REM he"},
       {"line 20 is cut off: the program ends after 3 of its 7 bytes"}},
      ProgramCase("cut in a length", Join({stopLine, atLength}), {"  10 STOP "},
                  {"line 20: the program ends inside its length field"}),
      ProgramCase("cut in a number", Join({stopLine, {0x00}}), {"  10 STOP "},
                  {"the program ends inside a line number (offset 6)"}),
      ProgramCase("line above 16383", Join({stopLine, ProgramLine(16384, {0xE2}), stopLine}), {"  10 STOP "},
                  {"offset 6: line number 16384 is above 16383, which ends a program on the Spectrum; "
                   "12 bytes of the program length are left unlisted"}),
      ProgramCase("no enter", {0x00, 0x01, 0x02, 0x00, 0xF9, 0xF9}, {"   1 RANDOMIZE RANDOMIZE «bytes: F9 F9»"},
                  {"line 1 does not end with ENTER (0x0D)"}),
      ProgramCase("hidden number cut short", {0x00, 0x05, 0x06, 0x00, 0xF5, '1', 0x0E, 0x00, 0x00, 0x0D},
                  {"   5 PRINT 1«#0E 00 00»"}, {"line 5: the number hidden at its end is cut short (2 of 5 bytes)"}),
      ProgramCase("empty", {}, {}),
  };
  // The cases share no state, so their order doesn't matter and a new one can go anywhere in the
  // table.
  for (const Case& c : cases) ExpectListing(c);
}

TEST(ListBasic, ListsTheAutostartLineAndTheVariables) {
  const Bytes marker = {0x80, 0xAA, 0x0A, 0x00};
  // Covers each kind of variable once or more. The string written out in bytes is c$: in 0x43 the
  // top three bits 010 mean a string and the low five give letter 3, then 03 00 is its length. The
  // array x has 12 elements, so its listing breaks after ten and goes on at (11). In s$(2,4) the
  // last subscript is the length of each string, which gives two strings of four characters.
  const Bytes variables = Join({NumberVariable("a", 1), NumberVariable("total", 2.5), StringVariable('b', "say \"hi\""),
                                Join({{0x43, 0x03, 0x00, 0x10, 0x02}, Ascii("x")}), ForVariable('i', 3, 10, 1, 20, 2),
                                NumberArray('m', {2, 3}, {1, 2, 3, 4, 5, 6}),
                                NumberArray('x', {12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                                StringArray('s', {2, 4}, "abcdefgh"), StringArray('t', {3}, "xyz")});
  // The subscript promises three elements but two values are stored. The lister should show both
  // and note the difference, not read on into whatever follows.
  const Bytes shortArray = NumberArray('q', {3}, {1, 2});
  // Eight bytes in all: one for the name, two for the length and five characters. The case that
  // uses it counts in only five, so the variable is cut and nothing of it is listed.
  const Bytes cutString = StringVariable('s', "hello");
  const int program = Size(stopLine);
  // A number with a one-letter name takes six bytes, the name and five of value, so this is offset
  // 12, where the byte 0x05 stands in "not a variable".
  const std::string afterA = std::to_string(program + 6);
  // The listing puts the program first, then the autostart line, then the variables, with an empty
  // line between parts that are present; without a program there is none at the top. The last
  // cases give lengths that don't fit the bytes. With 30 for a file of 12 bytes, what is there is
  // still listed with a note. With 3, less than the program's 6, the program alone is shown.
  const std::vector<Case> cases = {
      {"autostart", Join({stopLine, marker}), program, program, {"  10 STOP ", "", "Autostart: LINE 10"}, {}},
      {"autostart counted in",
       Join({stopLine, {0x80, 0xAA, 0x01, 0x00}}),
       program,
       (program + 3),
       {"  10 STOP ", "", "Autostart: LINE 1"},
       {"the variables end (0x80) at offset 6, before the length of program and variables (9) says"}},
      {"variables",
       Join({stopLine, variables, marker}),
       program,
       program + Size(variables),
       {"  10 STOP ",
        "",
        "Autostart: LINE 10",
        "",
        "Variables:",
        "a = 1",
        "total = 2.5",
        "b$ = \"say \"\"hi\"\"\"",
        "c$ = \"«INK 2»x\"",
        "i = 3 (FOR loop: TO 10 STEP 1, line 20 statement 2)",
        "DIM m(2,3)",
        "  (1,1) 1, 2, 3",
        "  (2,1) 4, 5, 6",
        "DIM x(12)",
        "  (1) 1, 2, 3, 4, 5, 6, 7, 8, 9, 10",
        "  (11) 11, 12",
        "DIM s$(2,4)",
        "  (1) \"abcd\"",
        "  (2) \"efgh\"",
        "DIM t$(3)",
        "  \"xyz\""},
       {}},
      {"no program", NumberVariable("a", 1), 0, 6, {"Variables:", "a = 1"}, {}},
      {"array shorter than its subscripts",
       Join({stopLine, shortArray}),
       program,
       program + Size(shortArray),
       {"  10 STOP ", "", "Variables:", "DIM q(3)", "  (1) 1, 2"},
       {"offset 6: the array q holds 2 elements where its subscripts call for 3"}},
      {"not a variable",
       Join({stopLine, NumberVariable("a", 1), {0x05, 0x00}}),
       program,
       (program + 8),
       {"  10 STOP ", "", "Variables:", "a = 1"},
       {"offset " + afterA + ": byte 0x05 begins no variable; the variables end here"}},
      {"variable cut off",
       Join({stopLine, cutString}),
       program,
       (program + 5),
       {"  10 STOP "},
       {"offset 6: the variable s$ is cut off (5 of 8 bytes); the variables end here"}},
      {"variables past the file",
       Join({stopLine, NumberVariable("a", 1)}),
       program,
       30,
       {"  10 STOP ", "", "Variables:", "a = 1"},
       {"the variables reach past the file's 12 bytes"}},
      {"start less than length",
       Join({stopLine, NumberVariable("a", 1)}),
       program,
       3,
       {"  10 STOP "},
       {"the length of program and variables (3) is less than the program length (6): no variables"}},
      {"program past the file",
       stopLine,
       20,
       20,
       {"  10 STOP "},
       {"the program length 20 reaches past the file's 6 bytes"}},
  };
  for (const Case& c : cases) ExpectListing(c);
}

}  // namespace
