// The terminal graphics query and the reading of what real terminals answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "views/screenquery.h"

namespace {

TEST(GraphicsQuery, IsTheKittyQueryThenDeviceAttributes) {
  // The first part asks about a single 1 x 1 RGB pixel under id 31; a=q has the terminal check it
  // without showing it, and the four base64 digits are that pixel's three bytes. Terminals without
  // kitty graphics may stay silent, so the device attributes request follows: its answer tells the
  // reader that waiting can stop.
  EXPECT_EQ(views::graphicsQuery, std::string_view("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                                   "\x1b[c"));
}

struct ReplyCase {
  const char* name;
  std::string_view bytes;
  // True only for a finished reply with id 31 and OK. A refusal, another id, or a reply broken off
  // by a new escape leaves it false.
  bool kitty;
  // True when 4 is one of the device attributes. Numbers are compared whole, so 14, 44 and 40 do
  // not count, while the 4 in 65:4 does.
  bool sixel;
  // Set by the device attributes answer, ESC [ ? up to c. A kitty reply alone, a cursor report or
  // the secondary attributes with their > do not set it.
  bool complete;
  // Reading stops right after the answer that completes the reply: in KeysAfter that is 7 bytes,
  // ESC [ ? 6 2 ; c, and the arrow key behind it is left over. Without a complete answer, all the
  // bytes count as used.
  std::size_t used;  // npos: all of them
};

// Lets a case say "everything" without counting its bytes; the test swaps it for the real size.
constexpr std::size_t all = std::string_view::npos;

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, Read) {
  const ReplyCase& c = GetParam();
  const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
  const views::GraphicsReply reply = views::ParseGraphicsReply(bytes);
  EXPECT_EQ(reply.kitty, c.kitty);
  EXPECT_EQ(reply.sixel, c.sixel);
  EXPECT_EQ(reply.complete, c.complete);
  EXPECT_EQ(reply.used, c.used == all ? bytes.size() : c.used);
}

// Each terminal's own answer to this query, as it sends it.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Replies,
    testing::Values(ReplyCase{"XtermSixel", "\x1b[?64;1;2;4;6;9;15;18;21;22c", false, true, true, all},
                    ReplyCase{"XtermPlain", "\x1b[?64;1;2;6;9;15;18;21;22c", false, false, true, all},
                    ReplyCase{"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true, all},
                    ReplyCase{"Foot", "\x1b[?62;4;22c", false, true, true, all},
                    ReplyCase{"Vte", "\x1b[?65;1;9c", false, false, true, all},
                    ReplyCase{"Tmux", "\x1b[?1;2c", false, false, true, all},
                    ReplyCase{"WezTerm", "\x1b_Gi=31;OK\x1b\\\x1b[?65;4;6;18;22c", true, true, true, all},
                    ReplyCase{"LinuxConsole", "\x1b[?6c", false, false, true, all},
                    ReplyCase{"NoReply", "", false, false, false, all},
                    // Not, or not yet, an answer.
                    ReplyCase{"KittyOnlySoFar", "\x1b_Gi=31;OK\x1b\\", true, false, false, all},
                    ReplyCase{"CutInTheMiddle", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4", true, false, false, all},
                    ReplyCase{"CutInTheKittyReply", "\x1b_Gi=31;O", false, false, false, all},
                    ReplyCase{"LoneEscape", "\x1b", false, false, false, all},
                    ReplyCase{"KittyRefuses", "\x1b_Gi=31;ENOTSUPPORTED:no such thing\x1b\\\x1b[?62;c", false, false,
                              true, all},
                    ReplyCase{"AnotherImageId", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", false, false, true, all},
                    ReplyCase{"KittyCutByEscape", "\x1b_Gi=31;OK\x1b[?62;4c", false, true, true, all},
                    ReplyCase{"FourteenIsNotFour", "\x1b[?64;14;44;40c", false, false, true, all},
                    ReplyCase{"SubParameter", "\x1b[?65:4;1c", false, true, true, all},
                    // Keys and other reports around the answer.
                    ReplyCase{"KeysBefore", "ab\x1b[A\x1b[?62;4c", false, true, true, all},
                    ReplyCase{"KeysAfter", "\x1b[?62;c\x1b[Bq", false, false, true, 7},
                    ReplyCase{"SecondaryAttributes", "\x1b[>1;10;0c\x1b[?1;2;4c", false, true, true, all},
                    ReplyCase{"CursorReport", "\x1b[12;40R\x1b[?62;c", false, false, true, all},
                    ReplyCase{"SixelAfterAnswer", "\x1b[?62;c\x1b[?4c", false, false, true, 7}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// What was typed while the answer came: the bytes of no reply, in order.
TEST(TypedBytes, AreTheAnswersBytesOfNoReply) {
  const struct {
    const char* what;
    // Replies and keys mixed as they arrive. Finished sequences that are no reply, such as an
    // arrow or F5, pass through whole, and so does ESC with a letter, an Alt key. An unfinished
    // sequence at the very end is held back, since the rest of a reply may still come.
    std::string answer;
    std::string typed;
  } cases[] = {
      {"the replies alone", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", ""},
      {"letters and an arrow before", "ab\x1b[A\x1b[?62;4c", "ab\x1b[A"},
      {"between the replies", "\x1b_Gi=31;OK\x1b\\x\r\x1b[?62;c", "x\r"},
      {"a refusal is a reply too", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", ""},
      {"an Alt key", "\x1bq\x1b[?1;2c", "\x1bq"},
      {"F5", "\x1b[15~\x1b[?6c", "\x1b[15~"},
      {"a reply cut off at the end is no key", "k\x1b[?62;", "k"},
      {"a lone Esc at the end may begin a reply", "k\x1b", "k"},
      {"no reply at all", "hello", "hello"},
  };
  for (const auto& c : cases) {
    // Longer than any of the expected texts, so the size limit plays no part in these cases.
    uint8_t out[64];
    const std::span<const uint8_t> answer(reinterpret_cast<const uint8_t*>(c.answer.data()), c.answer.size());
    std::size_t count = views::TypedBytes(answer, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), count), c.typed) << c.what;
  }
  // Now the room is smaller than the input: of four typed bytes only two fit, and the count
  // returned is what fits, not what was typed.
  uint8_t two[2];
  EXPECT_EQ(views::TypedBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("abcd"), 4), two, 2), 2u);
}

}  // namespace
