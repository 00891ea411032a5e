// The asm view assembled back: sjasmplus, an independent assembler, turns
// what `trovik view --as asm` writes into exactly the file's bytes, for
// every code file of ../shared/images and a table of hand-made files (every
// opcode of every table, a file across 0xFFFF, the calculator's bytes,
// data the assembler's strings must not change). sjasmplus has no Debian
// package: tools/sjasmplus.sh builds it from its public source into
// build-tests/sjasmplus (TROVIK_SJASMPLUS names another); without it these
// tests skip. The entry points a disk's BASIC loader gives to USR are
// checked through the command line, with and without sjasmplus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "basicbuilder.h"
#include "tools/diskbuilder.h"
#include "headless.h"
#include "image/catalogfile.h"
#include "image/open.h"
#include "run.h"
#include "sharedimages.h"
#include "views/basicusr.h"
#include "views/z80disassembly.h"
#include "views/z80names.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Sjasmplus() {
  const char* named = std::getenv("TROVIK_SJASMPLUS");
  std::string path = named != nullptr ? named : std::string(TROVIK_BUILD_DIR) + "/sjasmplus/sjasmplus";
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

#define NEED_SJASMPLUS()                                                                                \
  if (Sjasmplus().empty())                                                                              \
  GTEST_SKIP() << "sjasmplus is not built (sh tools/sjasmplus.sh builds it from its public source; no " \
                  "network, no sjasmplus)"

// What sjasmplus makes of the source: the bytes, or none when it refuses it
// (its messages in errors).
std::optional<Bytes> Assemble(const std::string& source, const std::string& directory, std::string& errors) {
  std::string asmPath = directory + "/view.asm";
  std::string binPath = directory + "/view.bin";
  std::string logPath = directory + "/view.log";
  std::remove(binPath.c_str());
  std::ofstream(asmPath) << source;
  std::string command =
      "'" + Sjasmplus() + "' --nologo --msg=war --raw='" + binPath + "' '" + asmPath + "' >'" + logPath + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream log(logPath);
  errors.assign(std::istreambuf_iterator<char>(log), {});
  if (status != 0) return std::nullopt;
  std::ifstream in(binPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string Source(std::span<const uint8_t> bytes, uint16_t origin, std::span<const uint16_t> entries) {
  std::string source;
  for (const views::Line& line : views::AsmListing(views::Disassemble(bytes, origin, entries))) {
    source += views::Utf8(line) + "\n";
  }
  return source;
}

TEST(Z80Reassembly, EveryCodeFileOfTheSharedImagesAssemblesBackToItsBytes) {
  NEED_SJASMPLUS();
  std::string folder = testsupport::SharedImagesDir();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) GTEST_SKIP() << "no shared images at " << folder;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  std::string directory = testsupport::MakeTempDir();
  int files = 0;
  for (const std::string& name : names) {
    if (name.front() == '.' || !image::FormatFromExtension(name)) continue;
    std::optional<Bytes> imageBytes = testsupport::ReadSharedFile(name);
    if (!imageBytes) continue;
    image::Opened opened = image::ReadImage(*imageBytes, name);
    if (!opened.Ok()) continue;
    std::vector<uint16_t> entries = views::UsrAddresses(image::BasicPrograms(opened.disk));
    for (int i = 0; i < image::EntriesInUse(opened.disk); ++i) {
      const image::CatalogEntry& entry = opened.disk.catalog[static_cast<std::size_t>(i)];
      if (entry.type != 'C' || entry.name[0] == 0x01) continue;
      std::span<const uint8_t> bytes = image::FileBytes(opened.disk, entry, image::FileMode::Viewed).bytes;
      if (bytes.empty()) continue;
      std::string errors;
      std::optional<Bytes> assembled = Assemble(Source(bytes, entry.start, entries), directory, errors);
      std::string what = name + " file " + std::to_string(i + 1);
      ASSERT_TRUE(assembled) << what << ": " << errors;
      ASSERT_EQ(*assembled, Bytes(bytes.begin(), bytes.end())) << what;
      ++files;
    }
  }
  EXPECT_GT(files, 300);
}

struct HandMade {
  const char* what;
  Bytes bytes;
  uint16_t origin;
  std::vector<uint16_t> entries;
};

// Each opcode of a table in a slot of eight bytes, every slot an entry point,
// so that every instruction (and every code written as bytes) is code.
HandMade Table(const char* what, Bytes prefix, Bytes operands, bool operandsBeforeOpcode = false) {
  HandMade made{what, {}, 0x8000, {}};
  for (int op = 0; op < 256; ++op) {
    Bytes slot = prefix;
    if (operandsBeforeOpcode) slot.insert(slot.end(), operands.begin(), operands.end());
    slot.push_back(static_cast<uint8_t>(op));
    if (!operandsBeforeOpcode) slot.insert(slot.end(), operands.begin(), operands.end());
    slot.resize(8, 0x00);
    made.entries.push_back(static_cast<uint16_t>(0x8000 + made.bytes.size()));
    made.bytes.insert(made.bytes.end(), slot.begin(), slot.end());
  }
  return made;
}

TEST(Z80Reassembly, HandMadeFilesAssembleBackToTheirBytes) {
  NEED_SJASMPLUS();
  std::vector<HandMade> cases = {
      Table("main", {}, {0x34, 0x12}),
      Table("CB", {0xCB}, {}),
      Table("ED", {0xED}, {0x34, 0x12}),
      Table("DD", {0xDD}, {0x85, 0x12}),
      Table("FD", {0xFD}, {0x05, 0x12}),
      Table("DDCB", {0xDD, 0xCB}, {0x80}, true),
      Table("FDCB", {0xFD, 0xCB}, {0x7F}, true),
      // Across 0xFFFF: a jump back over the end, and code at 0x0000 on.
      {"across the end of memory", {0x00, 0x00, 0x18, 0xFC, 0x3E, 0x01, 0x18, 0xF8, 0xC9}, 0xFFFC, {0x0000}},
      // Data an assembler's strings could change: quotes, backslashes,
      // runs of three and four letters, bytes above 0x7F.
      {"data",
       Bytes{0xC9, '"', 'a', 'b', '"', '\\', 'n', 'a', 'b', 'c', 0x80, 'a', 'b', 'c', 'd', '\'', 0xFF, 0x7F},
       0x6000,
       {}},
      // The calculator's bytes with a series of constants and a jump, then
      // a report, then a hook code that comes back.
      {"calculator and reports",
       {0xEF, 0x34, 0x40, 0xB0, 0x00, 0x10, 0x86, 0x14, 0xE6, 0x5C, 0x1F, 0x0B, 0xA3,
        0x8F, 0x38, 0xEE, 0xE9, 0x15, 0x63, 0xBB, 0x23, 0xEE, 0x92, 0x0D, 0xCD, 0xED,
        0xF1, 0x23, 0x5D, 0x1B, 0xEA, 0x33, 0xF0, 0x38, 0xCF, 0x31, 0xCF, 0x1A, 0xC9},
       0x7000,
       {}},
      // A jump into its own operand, and an instruction the file's end cuts.
      {"odd targets", {0xC3, 0x01, 0x50, 0xCD}, 0x5000, {}},
  };
  // Every name the view may write, each an EQU the assembler must take: a
  // call to each named routine, a load from every system variable's bytes.
  HandMade names{"every name", {}, 0x8000, {}};
  for (int address = 0; address < 0x4000; ++address) {
    if (!views::RoutineName(static_cast<uint16_t>(address)).empty()) {
      names.bytes.insert(names.bytes.end(), {0xCD, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
    }
  }
  for (int address = 0x5C00; address <= 0x5CB5; ++address) {
    names.bytes.insert(names.bytes.end(), {0x2A, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
  }
  names.bytes.push_back(0xC9);
  cases.push_back(names);
  std::string directory = testsupport::MakeTempDir();
  for (const HandMade& c : cases) {
    std::string errors;
    std::optional<Bytes> assembled = Assemble(Source(c.bytes, c.origin, c.entries), directory, errors);
    ASSERT_TRUE(assembled) << c.what << ": " << errors;
    EXPECT_EQ(*assembled, c.bytes) << c.what;
  }
}

// ---------------------------------------------------------------- the command line

// A disk whose BASIC loader enters the code file at 32771, past a RET that
// ends what its start reaches. The loader's text says 0, the number the ROM
// stores behind it 32771, as RANDOMIZE USR 0 would run it when the five
// bytes were changed after typing (protected loaders do so).
std::string LoaderDisk(bool withLoader) {
  diskbuilder::Disk disk = diskbuilder::EmptyDisk();
  if (withLoader) {
    Bytes program = basicbuilder::ProgramLine(
        10, basicbuilder::Join({{0xF9, 0xC0}, basicbuilder::Number("0", 32771)}));  // RANDOMIZE USR 0
    diskbuilder::AddFile(disk, "boot", 'B', static_cast<uint16_t>(program.size()),
                         static_cast<uint16_t>(program.size()), program);
  }
  const Bytes code = {0xC9, 0x00, 0x00, 0x3E, 0x01, 0xC9};
  diskbuilder::AddFile(disk, "code", 'C', 32768, static_cast<uint16_t>(code.size()), code);
  std::string path = testsupport::MakeTempDir() + "/loader.trd";
  diskbuilder::WriteFileBytes(path, diskbuilder::TrdBytes(disk));
  return path;
}

TEST(AsmViewCommand, TakesEntryPointsFromTheDisksBasicLoader) {
  testsupport::RunResult entered = testsupport::RunProgram({"view", "--as", "asm", LoaderDisk(true), "code.C"});
  EXPECT_EQ(entered.status, 0) << entered.err;
  EXPECT_EQ(entered.out,
            "        ORG 0x8000\n"
            "L8000:  ret\n"
            "        DEFB 0x00,0x00\n"
            "L8003:  ld a,0x01\n"
            "        ret\n");
  testsupport::RunResult alone = testsupport::RunProgram({"view", "--as", "asm", LoaderDisk(false), "code.C"});
  EXPECT_EQ(alone.out,
            "        ORG 0x8000\n"
            "L8000:  ret\n"
            "        DEFB 0x00,0x00,0x3E,0x01,0xC9\n");
  if (Sjasmplus().empty()) return;
  std::string errors;
  std::optional<Bytes> assembled = Assemble(entered.out, testsupport::MakeTempDir(), errors);
  ASSERT_TRUE(assembled) << errors;
  EXPECT_EQ(*assembled, (Bytes{0xC9, 0x00, 0x00, 0x3E, 0x01, 0xC9}));
}

TEST(AsmViewCommand, OrgEntryAndJson) {
  std::string image = LoaderDisk(false);
  testsupport::RunResult moved =
      testsupport::RunProgram({"view", "--as", "asm", "--org", "0x9000", "--entry", "36867", image, "code.C"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out,
            "        ORG 0x9000\n"
            "L9000:  ret\n"
            "        DEFB 0x00,0x00\n"
            "L9003:  ld a,0x01\n"
            "        ret\n");
  testsupport::RunResult json = testsupport::RunProgram({"view", "--as", "asm", "--json", LoaderDisk(true), "code.C"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "{\"address\":32768,\"bytes\":\"C9\",\"label\":\"L8000\",\"text\":\"ret\",\"comment\":\"\",\"kind\":"
      "\"code\"}\n"
      "{\"address\":32769,\"bytes\":\"0000\",\"label\":\"\",\"text\":\"DEFB 0x00,0x00\",\"comment\":\"\","
      "\"kind\":\"data\"}\n"
      "{\"address\":32771,\"bytes\":\"3E01\",\"label\":\"L8003\",\"text\":\"ld a,0x01\",\"comment\":\"\","
      "\"kind\":\"code\"}\n"
      "{\"address\":32773,\"bytes\":\"C9\",\"label\":\"\",\"text\":\"ret\",\"comment\":\"\",\"kind\":\"code\"}\n");
  testsupport::RunResult misplaced = testsupport::RunProgram({"view", "--org", "0x9000", image, "code.C"});
  EXPECT_EQ(misplaced.status, 2);
  EXPECT_EQ(misplaced.err, "trovik: --org, --entry and --json go with --as asm\nTry 'trovik view --help'.\n");
  testsupport::RunResult wrong = testsupport::RunProgram({"view", "--as", "asm", "--org", "65536", image, "code.C"});
  EXPECT_EQ(wrong.status, 2);
}

// USR's operand as the ROM stores it: the five bytes behind the text, VAL
// "n"'s digits; not inside strings or REM, not fractions or negatives.
TEST(UsrAddresses, ReadsTheNumbersBasicGivesToUsr) {
  using basicbuilder::Ascii;
  using basicbuilder::Join;
  using basicbuilder::Number;
  const Bytes program = Join({
      basicbuilder::ProgramLine(10, Join({{0xF9, 0xC0}, Number("32768", 32768)})),   // RANDOMIZE USR 32768
      basicbuilder::ProgramLine(20, Join({{0xF5, 0xC0, ' '}, Number("1", 23296)})),  // PRINT USR 1, stored 23296
      basicbuilder::ProgramLine(30, Join({Ascii("x="), {0xC0, 0xB0}, Ascii("\"40000\"")})),  // x=USR VAL "40000"
      basicbuilder::ProgramLine(40, Join({{0xF5}, Ascii("\"USR 5\""), {0xEA, 0xC0}, Number("6", 6)})),
      basicbuilder::ProgramLine(50,
                                Join({{0xF9, 0xC0}, Number("0.5", 0.5), {':', 0xF9, 0xC0}, Number("32768", 32768)})),
  });
  EXPECT_EQ(views::UsrAddresses(program), (std::vector<uint16_t>{32768, 23296, 40000}));
  EXPECT_TRUE(views::UsrAddresses(Bytes(program.begin(), program.begin() + 9)).empty());
}

}  // namespace
