/*
 * Changes a TAP tape by building its new bytes in memory and replacing the whole file with them.
 * Adding and removing both start from ReadTapeToChange, then work out two things side by side: the
 * new bytes, and the list of files those bytes should hold. WriteTape compares the two before it
 * touches the file. The lock and the stamp in TapeToChange are carried along that path, the lock
 * against programs that take it too, the stamp to notice a change by one that does not.
 */
#include "cli/tapechange.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cli/basicsource.h"
#include "cli/changeimage.h"
#include "cli/entrytext.h"
#include "cli/output.h"
#include "cli/selection.h"
#include "image/hostfile.h"
#include "image/open.h"
#include "image/tap.h"
#include "platform/printable.h"
#include "platform/filewriter.h"
#include "platform/wholefile.h"

namespace cli {

namespace {

struct TapeToChange {
  std::string path;
  // The path with its symbolic links resolved, so that the write replaces the tape itself and not
  // a link to it; messages keep the path as it was given.
  std::string target;
  platform::FileStamp stamp;
  platform::FileLock lock;  // held from before the read until the new tape is in place
  std::vector<uint8_t> bytes;
  image::Tape tape;
};

std::optional<TapeToChange> ReadTapeToChange(const std::string& path, bool force) {
  TapeToChange tape;
  tape.path = path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    Complain("trovik: " + path + ": " + std::strerror(errno) + "\n");
    return std::nullopt;
  }
  tape.target = resolved;
  std::optional<platform::FileLock> lock = LockImage(path, tape.target);
  if (!lock) return std::nullopt;
  tape.lock = std::move(*lock);
  // Read through the locked descriptor, not by path again, so that the bytes and the stamp belong
  // to the file that was locked even if the name has come to mean another.
  platform::WholeFile whole = platform::ReadWholeFile(tape.lock.Descriptor());
  if (!whole.Ok()) {
    Complain("trovik: " + path + ": " + std::string(whole.operation) + ": " + std::strerror(whole.errnoValue) + "\n");
    return std::nullopt;
  }
  tape.stamp = whole.stamp;
  if (!S_ISREG(tape.stamp.mode)) {
    Complain(NotWritten(path, "it is not a regular file"));
    return std::nullopt;
  }
  // The mode bits are tested apart from access(), which grants root writing whatever they say.
  // Renaming a new file over the tape needs no write permission on the tape itself, so the refusal
  // has to come from here.
  if ((tape.stamp.mode & 0222) == 0 || access(tape.target.c_str(), W_OK) != 0) {
    Complain(NotWritten(path, "the tape is read-only"));
    return std::nullopt;
  }
  if (!DirectoryWritable(path, tape.target)) return std::nullopt;
  tape.bytes = std::move(whole.bytes);
  tape.tape = image::ReadTape(tape.bytes);
  if (!tape.tape.warnings.empty() && !force) {
    Complain(
        NotWritten(path, "the tape is damaged: " + tape.tape.warnings.front().text + " (--force writes all the same)"));
    return std::nullopt;
  }
  return tape;
}

// Block numbers are not compared, because they shift: with blocks 1 and 2 removed, a file that had
// 3 and 4 reads back with 1 and 2. The name is ten bytes with no closing zero, hence memcmp.
bool SameFile(const image::TapeFile& a, const image::TapeFile& b) {
  return a.data == b.data && a.facts.type == b.facts.type && std::memcmp(a.facts.name, b.facts.name, 10) == 0 &&
         a.facts.length == b.facts.length && a.facts.param1 == b.facts.param1 && a.facts.param2 == b.facts.param2;
}

// The new tape read back must hold the files meant, in order.
bool ReadsBackAs(const std::vector<uint8_t>& bytes, const std::vector<image::TapeFile>& meant) {
  image::Tape back = image::ReadTape(bytes);
  if (back.files.size() != meant.size()) return false;
  for (std::size_t k = 0; k < meant.size(); ++k) {
    if (!SameFile(back.files[k], meant[k])) return false;
  }
  return true;
}

int WriteTape(TapeToChange& tape, const std::vector<uint8_t>& bytes, const std::vector<image::TapeFile>& meant) {
  if (!ReadsBackAs(bytes, meant)) {
    Complain(NotWritten(tape.path, "the new tape does not read back as the change meant it (a fault of trovik's)"));
    return statusFailed;
  }
  // Bytes that come out the same count as success, and the file is not replaced.
  if (bytes == tape.bytes) return statusDone;
  platform::WriteOutcome outcome =
      platform::WriteImage(AT_FDCWD, tape.target.c_str(), bytes, platform::Existing::ReplaceIfUnchanged, &tape.stamp);
  // Released as soon as the write is over, whatever its outcome; nothing below touches the tape's
  // contents.
  tape.lock.Release();
  if (outcome.changedMeanwhile) {
    Complain(NotWritten(tape.path, "another program changed the tape since trovik read it"));
    return statusFailed;
  }
  if (!outcome.Ok()) {
    Complain(NotWritten(tape.path, WriteFailure(tape.path, tape.target, outcome.operation, outcome.errnoValue)));
    return statusFailed;
  }
  NoteOtherLinks(tape.path, tape.stamp);
  return statusDone;
}

// A file as the tape gets it: the catalog entry and bytes add would put on a
// disk, made into a header and data.
image::TapeFile TapeFileOfNew(const image::NewFile& file) {
  std::span<const uint8_t> bytes = file.bytes;
  // A type B file takes the larger of its two fields: start 120 and length 100 make 120 bytes of
  // data. The count is then cut to the bytes there are, since first() must not be asked for more
  // than the span holds.
  std::size_t data = file.entry.type == 'B' ? std::max(file.entry.start, file.entry.length) : file.entry.length;
  return image::TapeFileOf(file.entry, bytes.first(std::min(data, bytes.size())), bytes);
}

// Drops the closing blanks: in "boot" and six blanks the last other character is at 3, so 4 are
// kept. A name of blanks alone gives npos, and npos + 1 is 0, so the result is empty.
std::string TapeName(const image::TapeFile& file) {
  std::string name(reinterpret_cast<const char*>(file.facts.name), 10);
  return platform::TerminalSafe(name.substr(0, name.find_last_not_of(' ') + 1));
}

}  // namespace

// A known extension decides without the file being opened. A file that has none and cannot be read
// gives false, with no message from here.
bool IsTapeImage(const std::string& path) {
  std::optional<image::Format> format = image::FormatFromExtension(path);
  if (format) return *format == image::Format::Tap;
  platform::WholeFile whole = platform::ReadWholeFile(path.c_str());
  return whole.Ok() && image::FormatByContent(whole.bytes) == image::Format::Tap;
}

// Every file is taken before anything is written, so one refusal among several leaves the tape
// without any of them.
int AddToTape(const AddOptions& options, const image::HostFileOptions& taking) {
  std::optional<TapeToChange> tape = ReadTapeToChange(options.image, options.force);
  if (!tape) return statusFailed;
  std::vector<image::TapeFile> added;
  for (const std::string& path : options.files) {
    std::optional<platform::FileStamp> stamp = platform::StampOf(path.c_str());
    // Compared by stamp, not by the text of the path, since one file can have several paths. A
    // path without a stamp goes on to the read below.
    if (stamp && stamp->SameFile(tape->stamp)) {
      Complain("trovik: " + path + ": not added: it is the tape itself\n");
      return statusFailed;
    }
    std::optional<image::HostFile> taken;
    if (options.basic) {
      taken = TakeBasicText(path, taking, options.spectrum128);
      if (!taken) return statusFailed;
    } else {
      platform::WholeFile whole = platform::ReadWholeFile(path.c_str());
      if (!whole.Ok()) {
        Complain("trovik: " + path + ": " + std::string(whole.operation) + ": " + std::strerror(whole.errnoValue) +
                 "\n");
        return statusFailed;
      }
      taken = image::TakeHostFile(path, whole.bytes, taking);
      if (!taken->Ok()) {
        Complain("trovik: " + path + ": not added: " + taken->why + "\n");
        return statusFailed;
      }
    }
    added.push_back(TapeFileOfNew(taken->file));
  }
  // The old bytes are kept whole, a broken end included when --force let it through; the read-back
  // in WriteTape then decides whether the new blocks are still found behind it.
  std::vector<uint8_t> bytes = tape->bytes;
  std::vector<uint8_t> blocks = image::TapBytes(added);
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  std::vector<image::TapeFile> meant = tape->tape.files;
  meant.insert(meant.end(), added.begin(), added.end());
  int status = WriteTape(*tape, bytes, meant);
  if (status != statusDone || options.quiet) return status;
  Output out(STDOUT_FILENO);
  for (std::size_t k = 0; k < added.size(); ++k) {
    // added[k] belongs to files[k], because each path either added one file or ended the command.
    out.Add(options.files[k] + " -> " + options.image + ": " + TapeName(added[k]) + "\n");
  }
  return ReportOutputError(out) ? statusFailed : statusDone;
}

int RemoveFromTape(const RemoveOptions& options) {
  std::optional<TapeToChange> tape = ReadTapeToChange(options.image, options.force);
  if (!tape) return statusFailed;
  // The tape is read a second time as a disk, so that patterns and #N mean the same here as for
  // disk images. Equal counts are required because number N is used below as the tape's file at
  // index N - 1.
  image::Opened opened = image::ReadTap(tape->bytes);
  if (!opened.Ok() || image::EntriesInUse(opened.disk) != static_cast<int>(tape->tape.files.size())) {
    Complain(NotWritten(
        options.image,
        "the tape holds files a disk's catalog cannot list (more than 128, or longer than 255 sectors), which rm cannot name"));
    return statusFailed;
  }
  Selection selection = SelectFiles(opened.disk, options.patterns, false);
  // One pattern without a match refuses the whole request, even if others matched; only the first
  // such pattern is named.
  if (!selection.unmatched.empty()) {
    Complain(NotWritten(options.image, "no file matches " + selection.unmatched.front()));
    return statusFailed;
  }
  std::vector<int> removedBlocks;
  std::vector<image::TapeFile> meant;
  for (std::size_t k = 0; k < tape->tape.files.size(); ++k) {
    const image::TapeFile& file = tape->tape.files[k];
    if (std::find(selection.numbers.begin(), selection.numbers.end(), static_cast<int>(k) + 1) ==
        selection.numbers.end()) {
      meant.push_back(file);
      continue;
    }
    // Blocks are counted from 1, so 0 means that the file has no such block.
    if (file.facts.headerBlock != 0) removedBlocks.push_back(file.facts.headerBlock);
    if (file.facts.dataBlock != 0) removedBlocks.push_back(file.facts.dataBlock);
  }
  // The blocks one after another, each its length word and its bytes; what
  // follows the last whole block is kept as it is.
  std::vector<uint8_t> bytes;
  std::size_t at = 0;
  for (int block = 1; at + 2 <= tape->bytes.size(); ++block) {
    // The length word has its low byte first: 0x13 0x00 at offset 0 is 19, so the block ends at 21
    // and the next word is read there. A block of length 0 still moves on by two bytes, so the
    // loop comes to an end.
    std::size_t end = at + 2 + (tape->bytes[at] | tape->bytes[at + 1] << 8);
    // Leaves at on the length word of the cut-off block, so the copy after the loop takes that
    // word along with what follows it.
    if (end > tape->bytes.size()) break;
    if (std::find(removedBlocks.begin(), removedBlocks.end(), block) == removedBlocks.end()) {
      bytes.insert(bytes.end(), tape->bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   tape->bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    at = end;
  }
  bytes.insert(bytes.end(), tape->bytes.begin() + static_cast<std::ptrdiff_t>(at), tape->bytes.end());
  int status = WriteTape(*tape, bytes, meant);
  if (status != statusDone || options.quiet) return status;
  Output out(STDOUT_FILENO);
  // The names come from the tape as it was read, which still lists the removed files.
  for (int number : selection.numbers) {
    out.Add(options.image + ": removed " + TapeName(tape->tape.files[static_cast<std::size_t>(number - 1)]) + "\n");
  }
  return ReportOutputError(out) ? statusFailed : statusDone;
}

}  // namespace cli
