// BASIC from text. The bytes are checked against zmakebas 1.2 (Debian),
// which tokenises the same texts, except where it is not the Spectrum: it
// leaves out DEF FN's parameter slots and rounds decimals its own way; there
// the bytes follow the ROM, with the source of each value named. Then the
// listing's own forms, the text's errors and warnings, and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basicbuilder.h"
#include "imagebuilder.h"
#include "run.h"
#include "views/basictokeniser.h"
#include "views/numberentry.h"

namespace {

using basicbuilder::Bytes;
using basicbuilder::Join;

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TempDir() {
  char path[] = "/tmp/trovik-basic-XXXXXX";
  return mkdtemp(path) != nullptr ? path : "/tmp";
}

void RemoveDir(const std::string& dir) { std::system(("rm -rf '" + dir + "'").c_str()); }

// zmakebas -r's bytes for the text; empty when it fails.
Bytes Zmakebas(const std::string& text) {
  std::string dir = TempDir();
  diskbuilder::WriteFileBytes(dir + "/p.bas", Bytes(text.begin(), text.end()));
  Bytes bytes;
  if (std::system(("zmakebas -r -o '" + dir + "/p.raw' '" + dir + "/p.bas' >/dev/null 2>&1").c_str()) == 0) {
    bytes = diskbuilder::ReadFileBytes(dir + "/p.raw");
  }
  RemoveDir(dir);
  return bytes;
}

Bytes Ours(const std::string& text, bool spectrum128 = false) {
  views::TokenisedBasic tokenised = views::TokeniseBasic(text, {spectrum128, 0xFFFF});
  EXPECT_TRUE(tokenised.Ok()) << text << ": " << (tokenised.Ok() ? "" : tokenised.error->text);
  return tokenised.program;
}

Bytes Hidden(std::initializer_list<uint8_t> five) { return Join({{0x0E}, Bytes(five)}); }

// Texts whose numbers are whole (zmakebas writes those as the ROM does) and
// that use no DEF FN: the two must agree byte for byte.
TEST(Tokeniser, AgreesWithZmakebas) {
  if (!Have("zmakebas")) GTEST_SKIP() << "zmakebas (Debian) is not installed";
  const std::vector<std::string> texts = {
      "10 PRINT AT 1,2;\"SCORE \";a\n20 GO TO 10\n",
      "10 print at 1,2;\"x\": goto 10: gosub 20\n20 go to 30: go sub 40\n30 randomise usr 32768: randomize 5\n",
      "10 REM a tape game: PRINT is a word here\n20 LET a=5: LET b$=\"hi\"\n30 DIM c(3): STOP\n",
      "10 IF INKEY$=\"\" THEN GO TO 10\n20 FOR i=1 TO 10 STEP 2: NEXT i\n30 LET x=INT (RND*6)+1\n",
      "10 PRINT CHR$ 65;CODE \"a\";VAL \"1\";STR$ 1;LEN \"ab\";SCREEN$ (1,2);ATTR (1,2);POINT (1,2)\n",
      "10 LET a=SIN 1+COS 1+TAN 1+ASN 1+ACS 1+ATN 1+LN 1+EXP 1+SQR 1+SGN 1+ABS 1+PEEK 1+IN 254+USR 0+PI\n",
      "10 IF a<=1 OR a>=2 AND a<>3 AND NOT a THEN CLS\n20 BEEP 1,2: BORDER 1: INK 2: PAPER 3: FLASH 0\n",
      "10 BRIGHT 1: INVERSE 0: OVER 1: OUT 254,0: LPRINT 1: LLIST : PLOT 1,2: DRAW 3,4: CIRCLE 5,6,7\n",
      "10 OPEN #4,\"p\": CLOSE #4: MERGE \"a\": VERIFY \"a\": LOAD \"a\" CODE : SAVE \"a\" LINE 10\n",
      "10 CLEAR 24999: POKE 23606,0: PAUSE 0: READ a: DATA 1,2: RESTORE 10: RETURN : CONTINUE : COPY : NEW\n",
      "10 CAT 1: FORMAT \"a\": MOVE \"a\",\"b\": ERASE \"a\": LIST : RUN\n",
      "10 PRINT \"\\a\\b\\u\\U\\*\\@\\\\\"\n20 PRINT \"\\  \\ '\\' \\''\\ .\\. \\:'\\.:\\::\"\n",
      "10 PRINT \"\\{65}\\{0x42}\\{0103}\\{16}\\{2}\"\n",
      "# a comment line\n\n10 PRINT `\n20 PRINT \\\n \"joined\"\n",
      "0 REM line 0\n9999 STOP\n",
      "10 LET a=BIN 101+BIN 0\n",
  };
  for (const std::string& text : texts) {
    Bytes theirs = Zmakebas(text);
    ASSERT_FALSE(theirs.empty()) << text;
    EXPECT_EQ(Ours(text), theirs) << text;
  }
}

// zmakebas 1.2 reads VAL$ as VAL and a $ (VAL comes first in its table);
// the token is 0xAE, as the ROM's token table has it.
TEST(Tokeniser, ReadsValDollarAsItsOwnToken) {
  EXPECT_EQ(Ours("10 PRINT VAL$ \"1\"\n"),
            basicbuilder::ProgramLine(10, Join({{0xF5, 0xAE}, basicbuilder::Ascii("\"1\"")})));
  if (Have("zmakebas")) {
    EXPECT_EQ(Zmakebas("10 PRINT VAL$ \"1\"\n"),
              basicbuilder::ProgramLine(10, Join({{0xF5, 0xB0}, basicbuilder::Ascii("$\"1\"")})));
  }
}

// zmakebas always reads SPECTRUM and PLAY as the 128K's keywords; the 48K
// ROM would keep them as letters, and so does the tokeniser without --128.
TEST(Tokeniser, ReadsThe128KKeywordsOnlyWhenAsked) {
  const std::string text = "10 SPECTRUM: PLAY \"a\"\n";
  if (Have("zmakebas")) {
    EXPECT_EQ(Ours(text, true), Zmakebas(text));
  }
  EXPECT_EQ(Ours(text, true), basicbuilder::ProgramLine(
                                  10, Join({{0xA3}, basicbuilder::Ascii(":"), {0xA4}, basicbuilder::Ascii("\"a\"")})));
  EXPECT_EQ(Ours(text, false), basicbuilder::ProgramLine(10, basicbuilder::Ascii(" SPECTRUM: PLAY \"a\"")));
}

// The ROM keeps a slot of 0x0E and five zero bytes behind each parameter of
// DEF FN (DEF-FN, 1F60, in The Complete Spectrum ROM Disassembly); zmakebas
// 1.2 leaves them out, so its bytes are ours without them.
TEST(Tokeniser, KeepsTheSlotsOfDefFnAsTheRomDoes) {
  const std::string text = "10 DEF FN a(x,y$)=x+LEN y$\n";
  Bytes slot = Hidden({0, 0, 0, 0, 0});
  Bytes expected = basicbuilder::ProgramLine(10, Join({{0xCE},
                                                       basicbuilder::Ascii("a(x"),
                                                       slot,
                                                       basicbuilder::Ascii(",y$"),
                                                       slot,
                                                       basicbuilder::Ascii(")=x+"),
                                                       {0xB1},
                                                       basicbuilder::Ascii("y$")}));
  EXPECT_EQ(Ours(text), expected);
  if (Have("zmakebas")) {
    Bytes withoutSlots = basicbuilder::ProgramLine(
        10, Join({{0xCE}, basicbuilder::Ascii("a(x,y$)=x+"), {0xB1}, basicbuilder::Ascii("y$")}));
    EXPECT_EQ(Zmakebas(text), withoutSlots);
  }
}

// The five bytes of numbers as the ROM's DEC-TO-FP (2C9B) makes them, each
// value with its source.
TEST(Tokeniser, StoresNumbersAsTheRomDoes) {
  struct Case {
    const char* text;
    Bytes five;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"0",
       {0, 0, 0, 0, 0},
       "the small-integer form: zero is five zero bytes (the ROM disassembly, 'Storage of numbers')"},
      {"10", {0, 0, 10, 0, 0}, "the small-integer form, low byte first"},
      {"65535", {0, 0, 0xFF, 0xFF, 0}, "the largest small integer"},
      {"65536", {0x91, 0, 0, 0, 0}, "2^16 in the floating form: exponent 128+17, mantissa .1 (its top bit the sign)"},
      {"1e3", {0, 0, 0xE8, 0x03, 0}, "E-TO-FP multiplies small integers as integers: 1000 stays small"},
      {"0.5", {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}, "zmakebas 1.2's manual page: 'the speccy' encodes 0.5 as 7F 7F FF FF FF"},
      {".5", {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}, "the same digits after a leading point (DECIMAL, 2CCB)"},
      {"0.1",
       {0x7D, 0x4C, 0xCC, 0xCC, 0xCC},
       "1/10 by the ROM's division (31AF): a quotient below 1 keeps its 33rd bit and rounds on the 34th, always 0"},
  };
  for (const Case& c : cases) {
    views::EnteredNumber number = views::EnterDecimal(c.text);
    ASSERT_TRUE(number.Ok()) << c.text;
    EXPECT_EQ(Bytes(number.bytes.begin(), number.bytes.end()), c.five) << c.text << ": " << c.source;
    // In a line the number is followed by 0x0E and the five bytes.
    EXPECT_EQ(Ours(std::string("10 PRINT ") + c.text + "\n"),
              basicbuilder::ProgramLine(10, Join({{0xF5}, basicbuilder::Ascii(c.text), {0x0E}, c.five})))
        << c.text;
  }
  EXPECT_EQ(Ours("10 PRINT BIN 101\n"),
            basicbuilder::ProgramLine(10, Join({{0xF5, 0xC4}, basicbuilder::Ascii("101"), Hidden({0, 0, 5, 0, 0})})));
  EXPECT_FALSE(views::EnterDecimal("1e39").Ok());
  EXPECT_FALSE(views::EnterDecimal("1e128").Ok());
  EXPECT_FALSE(views::EnterBinary("11111111111111111").Ok());
}

// The listing's forms between guillemets read back into their bytes.
TEST(Tokeniser, ReadsTheListingsOwnForms) {
  struct Case {
    const char* text;
    Bytes body;
  };
  using basicbuilder::Ascii;
  const std::vector<Case> cases = {
      {"PRINT «INK 2»«PAPER 7»«FLASH 1»«BRIGHT 0»«INVERSE 1»«OVER 0»«AT 3,5»«TAB 300»\"x\"",
       Join({{0xF5, 0x10, 2, 0x11, 7, 0x12, 1, 0x13, 0, 0x14, 1, 0x15, 0, 0x16, 3, 5, 0x17, 0x2C, 0x01},
             Ascii("\"x\"")})},
      {"RANDOMIZE USR 0«=23296»", Join({{0xF9, 0xC0}, Ascii("0"), Hidden({0, 0, 0x00, 0x5B, 0})})},
      {"PRINT 0.5«#0E 80 00 00 00 00»", Join({{0xF5}, Ascii("0.5"), Hidden({0x80, 0, 0, 0, 0})})},
      {"GO TO 10«#»", Join({{0xEC}, Ascii("10")})},
      {"DEF FN a(x«#»)=x", Join({{0xCE}, Ascii("a(x)=x")})},
      {"REM «»PRINT x", Join({{0xEA, 0xF5}, Ascii("x")})},
      {"PRINT \"a «»AT b\"", Join({Bytes{0xF5}, Ascii("\"a "), {0xAC}, Ascii("b\"")})},
      {"LET a=1: «»PRINT", Join({{0xF1}, Ascii("a=1"), Hidden({0, 0, 1, 0, 0}), Ascii(": "), {0xF5}})},
      {"LET a=1: PRINT", Join({{0xF1}, Ascii("a=1"), Hidden({0, 0, 1, 0, 0}), Ascii(":"), {0xF5}})},
      {"PRINT ☺♪·Ⓐ\u00A0▝£©\\\\", Join({{0xF5, 0x01, 0x0D, 0x00, 0x90, 0x80, 0x81, 0x60, 0x7F}, Ascii("\\")})},
  };
  for (const Case& c : cases) {
    std::u32string text;
    std::string utf8 = std::string("10 ") + c.text + "\n";
    EXPECT_EQ(Ours(utf8), basicbuilder::ProgramLine(10, c.body)) << c.text;
  }
  // «bytes: ...» stands for the whole line, ENTER or not.
  EXPECT_EQ(Ours("5 RANDOMIZE RANDOMIZE «bytes: F9 F9»\n"), Bytes({0x00, 0x05, 0x02, 0x00, 0xF9, 0xF9}));
}

// Each bad text: the place and the message, and no program.
TEST(Tokeniser, RefusesBadTextsWithTheirPlace) {
  struct Case {
    std::string text;
    int line;
    int column;
    std::string message;
  };
  std::string longLine = "10 REM " + std::string(65534, 'x') + "\n";
  const std::vector<Case> cases = {
      {"10 PRINT\nPRINT 1\n", 2, 1, "a line must begin with its number"},
      {"16384 STOP\n", 1, 1, "line number 16384 is above 16383, the last a program may hold"},
      {"10 PRINT \"\\x\"\n", 1, 11, "unknown escape \\x"},
      {"10 PRINT \"open\n", 1, 10, "the string is not closed (\" missing)"},
      {"10 PRINT «FOO 1»\n", 1, 10, "unknown form «FOO 1»"},
      {"10 PRINT \"\\{300}\"\n", 1, 11, "\\{300} is not a byte 0 to 255 (0x for hex, a leading 0 for octal)"},
      {"10 PRINT 1e200\n", 1, 14, "the number 1e200 is too big for the Spectrum"},
      {longLine, 1, 1, "the line is 65536 bytes, over the 65535 a line may hold"},
  };
  for (const Case& c : cases) {
    views::TokenisedBasic tokenised = views::TokeniseBasic(c.text, {false, 0xFFFF});
    ASSERT_FALSE(tokenised.Ok()) << c.text.substr(0, 40);
    EXPECT_EQ(tokenised.error->line, c.line) << c.message;
    EXPECT_EQ(tokenised.error->column, c.column) << c.message;
    EXPECT_EQ(tokenised.error->text, c.message);
    EXPECT_TRUE(tokenised.program.empty());
  }
  views::TokenisedBasic big = views::TokeniseBasic("10 REM abcdefgh\n20 REM abcdefgh\n", {false, 20});
  ASSERT_FALSE(big.Ok());
  EXPECT_EQ(big.error->line, 2);
  EXPECT_EQ(big.error->text, "the program passes 20 bytes, the most one file holds");
}

TEST(Tokeniser, WarnsOfLineNumbersTheEditorWouldNotMake) {
  views::TokenisedBasic tokenised = views::TokeniseBasic("0 STOP\n20 STOP\n10 STOP\n12000 STOP\n", {false, 0xFFFF});
  ASSERT_TRUE(tokenised.Ok());
  ASSERT_EQ(tokenised.warnings.size(), 3u);
  EXPECT_EQ(tokenised.warnings[0].line, 1);
  EXPECT_EQ(tokenised.warnings[0].text, "line number 0, which the Spectrum's editor does not make");
  EXPECT_EQ(tokenised.warnings[1].line, 3);
  EXPECT_EQ(tokenised.warnings[1].text, "line 10 is not above the line before it (20): kept where it stands");
  EXPECT_EQ(tokenised.warnings[2].text, "line number 12000 is above 9999, which the Spectrum's editor does not make");
  // Kept in the order written, as real programs hold them.
  EXPECT_EQ(tokenised.program[2 * 6 + 1], 10);
}

// The command line: the bytes written, or on an error the message as
// compilers print it, status 1 and no file.
TEST(BasicCommand, WritesTheBytesOrNothing) {
  std::string dir = TempDir();
  std::string good = dir + "/good.bas";
  std::string bad = dir + "/bad.bas";
  diskbuilder::WriteFileBytes(good, basicbuilder::Ascii("10 PRINT \"hi\"\n5 STOP\n"));
  diskbuilder::WriteFileBytes(bad, basicbuilder::Ascii("10 PRINT \"hi\"\n20 PRINT \"\\x\"\n"));
  testsupport::RunResult made = testsupport::RunProgram({"basic", good, "-o", dir + "/good.B"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, good + ":2:1: warning: line 5 is not above the line before it (10): kept where it stands\n");
  EXPECT_EQ(diskbuilder::ReadFileBytes(dir + "/good.B"),
            Join({basicbuilder::ProgramLine(10, Join({{0xF5}, basicbuilder::Ascii("\"hi\"")})),
                  basicbuilder::ProgramLine(5, {0xE2})}));
  testsupport::RunResult refused = testsupport::RunProgram({"basic", bad, "-o", dir + "/bad.B"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, bad + ":2:11: error: unknown escape \\x\n");
  struct stat there;
  EXPECT_NE(stat((dir + "/bad.B").c_str(), &there), 0);
  testsupport::RunResult kept = testsupport::RunProgram({"basic", good, "-o", dir + "/good.B"});
  EXPECT_EQ(kept.status, 1);
  RemoveDir(dir);
}

}  // namespace
