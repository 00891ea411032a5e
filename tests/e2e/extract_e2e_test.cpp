// Extraction as a user does it in a real terminal: files marked, F4, Alt+F4
// and Esc then F4 in several terminals' forms, on a TRD image and on the same
// disk as an FDI image. After every request the directory holds exactly the
// files made by the test from the image bytes: raw or Hobeta, byte for byte.
#include <gtest/gtest.h>

#include "imagebuilder.h"
#include "platform/keycodes.h"
#include "support/sessions.h"

namespace {

using namespace e2e;
using namespace press;

// With deleted files shown, list position k is catalog entry k.
diskbuilder::Disk ExtractionDisk() {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("EXTRACTION");
  diskbuilder::AddFile(disk, "boot", 'B', 10, 129);                                    // 1
  diskbuilder::AddFile(disk, "screen", 'C', 16384, 6912);                              // 2: runs over into track 2
  diskbuilder::AddFile(disk, "readme", 't', 'x' | 't' << 8, 1000);                     // 3: readme__.txt
  diskbuilder::AddFile(disk, "demo", 'C', 32768, 512);                                 // 4: three parts of one name
  diskbuilder::AddFile(disk, "old", 'C', 0, 400);                                      // 5: deleted below
  diskbuilder::AddFile(disk, "demo", 'C', 33280, 512);                                 // 6
  diskbuilder::AddFile(disk, "demo", 'C', 33792, 300);                                 // 7
  diskbuilder::AddFile(disk, "a.b<c*d?", 'C', 0, 200);                                 // 8: a_b_c_d_.C
  diskbuilder::AddFile(disk, "zero", 'C', 0, 0, {}, 1);                                // 9: "Incorrect File Length"
  diskbuilder::AddFile(disk, "zero2", 'C', 0, 0, {}, 2);                               // 10: 512 bytes
  diskbuilder::AddFile(disk, "hundred", 'C', 0, 100, {}, 2);                           // 11: 512 bytes
  diskbuilder::AddFile(disk, "three", 'C', 0, 300, {}, 2);                             // 12: 300 bytes
  diskbuilder::AddFile(disk, "long", 'C', 0, 1000, {}, 1);                             // 13: beyond its one sector
  diskbuilder::PutEntry(disk, diskbuilder::MakeEntry("far", 'C', 0, 700, 3, 0, 200));  // 14: past the end
  ++disk.info.fileCount;
  diskbuilder::AddFile(disk, std::string_view("ab\0cd", 5), 'C', 0, 50);  // 15: ab_cd___.C
  diskbuilder::AddFile(disk, "slash", '/', 0, 60);                        // 16: slash___._
  diskbuilder::AddFile(disk, "\abell", 'C', 0, 70);                       // 17: a bell byte in the name
  diskbuilder::DeleteFile(disk, 5);
  return disk;
}

struct Request {
  const char* label;
  Keys keys;
  std::vector<int> entries;  // catalog entries it writes, in list order
  bool hobeta;
  // The keys mark only; then a person types Esc and, a moment later, F4: one Alt+F4.
  bool escThenF4 = false;
};

const std::vector<Request> requests = {
    {"entries 1 to 7 marked, F4 (SS3 S)", home + space * 7 + f4, {1, 2, 3, 4, 5, 6, 7}, true},
    {"entries 8 to 17 marked, Alt+F4 (CSI 1;3S)",
     At(8) + space * 10 + altF4,
     {8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
     false},
    {"entries 1, 3 and 13 marked, then Esc and F4: raw",
     At(1) + space + down + space + At(13) + space,
     {1, 3, 13},
     false,
     true},
    {"nothing marked, F4 as the Linux console sends it (CSI [D) on the last part of demo",
     At(7) + Key("\x1b[[D", platform::keyF4),
     {7},
     true},
    {"entry 12 alone marked, Alt+F4 as urxvt sends it (Esc CSI 14~)",
     At(12) + insert + Key("\x1b\x1b[14~", platform::keyAltF4),
     {12},
     false},
    {"nothing marked, F4 on the deleted file", At(5) + f4, {}, true},
    {"nothing marked, Alt+F4 on the Linux console (Esc CSI [D) on the empty file",
     At(9) + Key("\x1b\x1b[[D", platform::keyAltF4),
     {},
     false},
    {"marks cleared by keypad minus, then F4 (CSI 14~) on entry 2",
     At(3) + space + minus + At(2) + Key("\x1b[14~", platform::keyF4),
     {2},
     true},
    {"nothing marked, Alt+F4 on entry 17, whose name holds a bell byte", At(17) + altF4, {17}, false},
    {"entries 13 and 14 marked, F4: a file longer than its sectors and one past the end of the image",
     At(13) + space * 2 + f4,
     {13, 14},
     true},
};

TEST(ExtractionInATerminal, WritesTheFilesTheImageBytesGive) {
  diskbuilder::Disk disk = ExtractionDisk();
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    bool fdi;
  } images[] = {
      {"extract.trd", diskbuilder::TrdBytes(disk), false},
      {"extract.fdi", diskbuilder::FdiBytes(disk), true},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    std::vector<uint8_t> area = DataArea(image.image, image.fdi);
    Script script;
    ASSERT_TRUE(Begin(script, image.image, image.name));
    ASSERT_TRUE(Play(script, {"Alt+D shows the deleted file", altD}));
    Files expected;
    for (const Request& request : requests) {
      SCOPED_TRACE(request.label);
      ASSERT_TRUE(Play(script, {request.label, request.keys}));
      if (request.escThenF4) {
        // The pause is shorter than the wait after which a lone Esc is the Esc key.
        Type(script.session, keys::esc);
        Pump(script.session, 100, 200);
        ASSERT_TRUE(Play(script, {"F4 after the Esc", Key(keys::f4, platform::keyAltF4)}));
      }
      ExpectRequest(expected, area, request.entries, request.hobeta);
      EXPECT_EQ(FileDifferences(expected, FilesIn(script.directory, image.name)), "");
    }
    EXPECT_TRUE(EndsWith(script, keys::altX, 0, {true, 0, 0}));
    // Names reach the screen as glyphs, control bytes included: nothing rang.
    EXPECT_EQ(script.session.bells, 0);
  }
}

}  // namespace
