// Sequences of changes (new, add, rm, rename, undelete, label, move) held
// step by step against a small model of the catalog that knows TR-DOS's
// rules on its own: files laid one after another from track 1 sector 0,
// erased files keeping their place until MOVE closes the gaps. After every
// step the disk, written as its image and read again, is what the model
// says, and check finds nothing on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/findings.h"
#include "files.h"
#include "image/edit.h"
#include "image/entryname.h"
#include "image/format.h"
#include "image/open.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An erased file stays in the list with its bytes, because the places of the files behind it are
// worked out from the sizes before them.
struct ModelFile {
  std::string name;  // 8 bytes, blank padded
  char type;
  Bytes bytes;  // its sectors, whole
  bool deleted = false;
  int Sectors() const { return static_cast<int>(bytes.size() / 256); }
};

struct Model {
  int cylinders = 80;
  int sides = 2;
  std::string label = "        ";
  std::vector<ModelFile> files;
  int TotalSectors() const { return cylinders * sides * 16; }
  // Erased files count too: their sectors are not given back until Move drops them from the list,
  // so Rm leaves the expected free space as it was.
  int UsedSectors() const {
    int used = 0;
    for (const ModelFile& file : files) used += file.Sectors();
    return used;
  }
};

enum class Op { New, Add, Rm, Rename, Undelete, Label, Move };

// Fields that an operation has no use for keep their defaults. Entry numbers start at 1 and count
// erased entries as well.
struct Step {
  Op op;
  std::string a = "";  // a name "boot.B", a label, or "CYLxSIDES" for new
  int number = 0;      // bytes for add; the entry number for rename and undelete
  std::string b = "";  // the new name
};

// A catalog name, blank-filled to its 8 bytes.
std::string Padded(const std::string& name) { return testsupport::Padded(name, 8); }

// The size is rounded up to whole sectors and the tail stays zero: 300 bytes give 512. The seed is
// the number of the step, so Apply and Edit build the same bytes for one step while files from
// different steps differ.
Bytes FileBytes(int size, int seed) {
  Bytes bytes(static_cast<std::size_t>((size + 255) / 256 * 256), 0);
  for (int i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 13 + seed);
  return bytes;
}

// The model's own reading of each step.
void Apply(Model& model, const Step& step, int seed) {
  switch (step.op) {
    case Op::New:
      model = Model{};
      // std::stoi stops at the x, so "80x2" gives 80 here and 2 from the text behind the x.
      model.cylinders = std::stoi(step.a);
      model.sides = std::stoi(step.a.substr(step.a.find('x') + 1));
      break;
    case Op::Add: {
      // The last dot parts the name from the type, and one character behind it is taken: "z.txt"
      // has type t.
      std::size_t dot = step.a.rfind('.');
      model.files.push_back(ModelFile{Padded(step.a.substr(0, dot)), step.a[dot + 1], FileBytes(step.number, seed)});
      break;
    }
    case Op::Rm:
      for (ModelFile& file : model.files) {
        std::size_t dot = step.a.rfind('.');
        // A name can stand in the list twice once it was erased and used again, so entries already
        // erased are passed over.
        if (!file.deleted && file.name == Padded(step.a.substr(0, dot)) && file.type == step.a[dot + 1]) {
          file.deleted = true;
        }
      }
      break;
    case Op::Rename:
    case Op::Undelete: {
      ModelFile& file = model.files[static_cast<std::size_t>(step.number - 1)];
      std::size_t dot = step.b.rfind('.');
      file.name = Padded(step.b.substr(0, dot));
      file.type = step.b[dot + 1];
      file.deleted = false;
      break;
    }
    case Op::Label: model.label = Padded(step.a); break;
    case Op::Move: {
      std::vector<ModelFile> kept;
      // Live files keep their order and their numbers close up: with entries 1 and 3 of three
      // erased, the old entry 2 becomes entry 1, which a later Rename by number relies on.
      for (const ModelFile& file : model.files) {
        if (!file.deleted) kept.push_back(file);
      }
      model.files = kept;
      break;
    }
  }
}

// Takes the same step through the image library. Names go through ParseEntryName here and not
// through the model's own splitting, so a mistake in one reading shows against the other.
image::Edited Edit(const image::Disk& disk, const Step& step, int seed) {
  switch (step.op) {
    case Op::New: {
      int cylinders = std::stoi(step.a);
      int sides = std::stoi(step.a.substr(step.a.find('x') + 1));
      return image::Edited{image::FormattedDisk(image::Format::Trd, cylinders, sides, ""), {}};
    }
    case Op::Add: {
      image::NewFile file;
      image::ParsedName parsed = image::ParseEntryName(step.a);
      image::PutEntryName(parsed.name, file.entry);
      file.entry.length = static_cast<uint16_t>(step.number);
      // Rounded up to whole sectors. The largest file in the sequences, 65280 bytes, gives 255,
      // the most that one byte can hold.
      file.entry.sectorCount = static_cast<uint8_t>((step.number + 255) / 256);
      file.bytes = FileBytes(step.number, seed);
      return image::AddFiles(disk, std::span(&file, 1), false);
    }
    case Op::Rm: {
      std::vector<int> numbers;
      image::ParsedName parsed = image::ParseEntryName(step.a);
      for (int k = 0; k < 128; ++k) {
        const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
        if (image::IsCatalogEnd(entry)) break;
        if (!image::IsDeleted(entry) && std::memcmp(entry.name, parsed.name.name, 8) == 0 &&
            entry.type == parsed.name.type) {
          numbers.push_back(k + 1);
        }
      }
      return image::EraseFiles(disk, numbers);
    }
    case Op::Rename:
    case Op::Undelete: return image::RenameFile(disk, step.number, image::ParseEntryName(step.b).name);
    case Op::Label: return image::Relabel(disk, step.a);
    case Op::Move: return image::Squeeze(disk);
  }
  return {};
}

void ExpectAsModel(const image::Disk& disk, const Model& model) {
  const image::DiskInfo& info = disk.info;
  // Sector 16 is track 1 sector 0. The running sum takes in erased files too, so it fails on a gap
  // or an overlap at the first entry out of place.
  int sector = 16;
  for (std::size_t k = 0; k < model.files.size(); ++k) {
    SCOPED_TRACE("entry " + std::to_string(k + 1));
    const ModelFile& file = model.files[k];
    const image::CatalogEntry& entry = disk.catalog[k];
    std::string name(reinterpret_cast<const char*>(entry.name), 8);
    EXPECT_EQ(image::IsDeleted(entry), file.deleted);
    // Erasing overwrites the first byte of the stored name, so the other seven are compared.
    if (file.deleted) {
      EXPECT_EQ(name.substr(1), file.name.substr(1));
    } else {
      EXPECT_EQ(name, file.name);
    }
    EXPECT_EQ(entry.type, file.type);
    EXPECT_EQ(entry.sectorCount, file.Sectors());
    EXPECT_EQ(entry.firstTrack * 16 + entry.firstSector, sector);
    Bytes held(disk.data.begin() + sector * 256, disk.data.begin() + (sector + file.Sectors()) * 256);
    EXPECT_EQ(held, file.bytes);
    sector += file.Sectors();
  }
  // A full catalog has no end mark; the remainder keeps the index inside the array in that case,
  // and the count decides.
  EXPECT_TRUE(image::IsCatalogEnd(disk.catalog[model.files.size() % 128]) || model.files.size() == 128);
  int deleted = 0;
  for (const ModelFile& file : model.files) deleted += file.deleted ? 1 : 0;
  EXPECT_EQ(info.fileCount, model.files.size());
  EXPECT_EQ(info.deletedCount, deleted);
  // A 40x1 disk has 640 sectors, 624 behind track 0. Files of 255, 255 and 114 sectors fill it,
  // which leaves 0 free and puts the first free place at 640, one past the end.
  EXPECT_EQ(info.freeSectors, model.TotalSectors() - 16 - model.UsedSectors());
  EXPECT_EQ(info.firstFreeTrack * 16 + info.firstFreeSector, 16 + model.UsedSectors());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.diskLabel), 8), model.label);
  std::string findings;
  for (const cli::Finding& finding : cli::CheckDisk(disk)) findings += finding.text + "\n";
  EXPECT_EQ(findings, "");
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Each sequence begins with New, since the test starts from an empty Disk that no other step could
// work on.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"a release disk",
       {{Op::New, "80x2"},
        {Op::Add, "boot.B", 300},
        {Op::Add, "screen.C", 6912},
        {Op::Add, "game.C", 40000},
        {Op::Label, "RELEASE"}}},
      {"delete, restore, squeeze",
       {{Op::New, "80x2"},
        {Op::Add, "one.C", 1000},
        {Op::Add, "two.C", 2000},
        {Op::Add, "three.C", 3000},
        {Op::Rm, "two.C"},
        {Op::Undelete, "", 2, "two.C"},
        {Op::Rm, "one.C"},
        {Op::Rm, "three.C"},
        {Op::Move},
        {Op::Add, "four.D", 500},
        {Op::Rename, "", 1, "deux.C"}}},
      {"a one-sided 40-track disk filled and squeezed",
       {{Op::New, "40x1"},
        {Op::Add, "a.C", 65280},
        {Op::Add, "b.C", 65280},
        {Op::Add, "c.C", 29184},
        {Op::Rm, "b.C"},
        {Op::Move},
        {Op::Add, "d.C", 65280},
        {Op::Label, "FULL"}}},
      {"the last file erased, a name used again",
       {{Op::New, "40x2"},
        {Op::Add, "x.C", 10},
        {Op::Add, "y.B", 20},
        {Op::Rm, "y.B"},
        {Op::Add, "y.B", 30},
        {Op::Move},
        {Op::Rename, "", 2, "z.txt"}}},
      {"nothing to squeeze", {{Op::New, "80x1"}, {Op::Move}, {Op::Add, "only.C", 1}, {Op::Move}, {Op::Move}}},
  };
  return sequences;
}

TEST(EditSequence, EachStepAsTheModelSays) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE(sequence.name);
    Model model;
    image::Disk disk;
    int seed = 0;
    for (const Step& step : sequence.steps) {
      SCOPED_TRACE("step " + std::to_string(seed + 1));
      image::Edited edited = Edit(disk, step, seed);
      ASSERT_TRUE(edited.Ok()) << edited.error.detail;
      Apply(model, step, seed);
      // The image written, then read as any image is.
      Bytes before = seed == 0 ? Bytes{} : image::TrdBytes(disk).bytes;
      // New has no earlier image and is written from nothing; the other steps rewrite the bytes of
      // the image as it stood before the step.
      image::Written written = step.op == Op::New ? image::ImageBytes(edited.disk, image::Format::Trd)
                                                  : image::RewrittenImage(edited.disk, before);
      ASSERT_TRUE(written.Ok()) << written.error.detail;
      image::Opened back = image::ReadImage(written.bytes, "disk.trd");
      ASSERT_TRUE(back.Ok()) << back.error.detail;
      ExpectAsModel(back.disk, model);
      // The next step works on what was read back, not on the edited disk in memory, so a loss in
      // writing or reading carries into the later checks.
      disk = back.disk;
      ++seed;
    }
  }
}

}  // namespace
