// SHA-256 against the examples of FIPS 180 and against sha256sum (GNU
// coreutils) over lengths around every block edge, given whole and in pieces.
#include "image/sha256.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/diskbuilder.h"

namespace {

// Compares image::Sha256 with known digests and with the sha256sum program. BytesOf views a text
// as bytes without copying, so the text must outlive the span. Sha256sum writes bytes to a
// temporary file and reads the digest the tool prints. The last test hashes the same bytes whole
// and in uneven pieces, and both must agree with the tool.
std::span<const uint8_t> BytesOf(const std::string& text) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Sha256, GivesTheDigestsOfFips180) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // The third message has 56 bytes: with the padding byte and the 8 of the length it needs a
  // second block of 64.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image::Sha256Text(image::Sha256Of(BytesOf(c.message))), c.digest) << c.message.size() << " bytes";
  }
}

// sha256sum's digest of the bytes, through a file.
std::string Sha256sum(const std::vector<uint8_t>& bytes) {
  // An array, as mkstemp writes the real name over the Xs.
  char path[] = "/tmp/trovik-sha-XXXXXX";
  int file = mkstemp(path);
  // The caller's check for 64 characters catches the empty text.
  if (file < 0) return "";
  close(file);
  diskbuilder::WriteFileBytes(path, bytes);
  std::string digest;
  if (FILE* pipe = popen(("sha256sum '" + std::string(path) + "'").c_str(), "r")) {
    char line[256];
    if (std::fgets(line, sizeof line, pipe) != nullptr) digest = std::string(line).substr(0, 64);
    pclose(pipe);
  }
  unlink(path);
  return digest;
}

TEST(Sha256, AgreesWithSha256sumWholeAndInPieces) {
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "sha256sum is not installed";
  // 55 bytes still fit one block with their padding, 56 do not; 119 and 120 are the same edge a
  // block later.
  for (std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 6912u, 655360u}) {
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + length) >> 1);
    std::string expected = Sha256sum(bytes);
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(image::Sha256Text(image::Sha256Of(bytes)), expected) << length << " bytes";
    image::Sha256 pieces;
    // The position moves by the old step before the step changes: 1, 4, 13, 40, 24, 73. A step is
    // at least 1, so the loop ends.
    for (std::size_t at = 0, step = 1; at < length; at += step, step = step * 3 % 97 + 1) {
      pieces.Add(std::span<const uint8_t>(bytes).subspan(at, std::min(step, length - at)));
    }
    EXPECT_EQ(image::Sha256Text(pieces.Finish()), expected) << length << " bytes in pieces";
  }
}

}  // namespace
