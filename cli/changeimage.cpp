/*
 * Reads a disk image for a change and puts the changed one in its place. ReadImageToChange
 * resolves the path, locks the file, reads and checks it, and returns the lock, stamp, bytes and
 * disk together in an ImageToChange; the caller edits the disk, and WriteChangedImage checks the
 * result, reads it back and replaces the file. The lock stays in that object until the write has
 * ended, and the stamp taken at reading lets the write notice a file that changed in between.
 * Refusals are printed here, so callers only pass the status on.
 */
#include "cli/changeimage.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/findings.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "image/format.h"
#include "image/open.h"
#include "platform/filewriter.h"
#include "platform/printable.h"

namespace cli {

namespace {

std::vector<Finding> Faults(const image::Disk& disk) {
  std::vector<Finding> faults;
  for (const Finding& finding : CheckDisk(disk)) {
    // Notes are left out: they alone neither block a change nor need --force.
    if (finding.severity != Severity::Note) faults.push_back(finding);
  }
  return faults;
}

// Needs at least one fault, as it quotes the first.
std::string FaultText(const std::vector<Finding>& faults) {
  std::string text = faults.size() == 1 ? "check finds a fault: "
                                        : "check finds " + std::to_string(faults.size()) + " faults, the first: ";
  return text + faults.front().text;
}

// One live file as a reader sees it: the header fields and its sectors.
struct LiveFile {
  image::CatalogEntry entry;
  std::vector<uint8_t> bytes;
};

std::vector<LiveFile> LiveFiles(const image::Disk& disk) {
  std::vector<LiveFile> files;
  for (const image::CatalogEntry& entry : disk.catalog) {
    if (image::IsCatalogEnd(entry)) break;
    if (image::IsDeleted(entry)) continue;
    LiveFile file{entry, {}};
    // The place on the disk is blanked, so two files compare equal wherever their sectors lie; the
    // position below is still taken from the untouched entry.
    file.entry.firstSector = file.entry.firstTrack = 0;
    uint32_t at = image::DataAreaPosition(entry);
    // Asks for sectorCount whole sectors, for instance 3 * 256 = 768 bytes, but takes only the run
    // HeldRun reports, so a cut image is not read past its end.
    uint32_t held = image::HeldRun(disk, at, static_cast<uint32_t>(entry.sectorCount) * image::sectorBytes);
    file.bytes.assign(disk.data.begin() + at, disk.data.begin() + at + held);
    files.push_back(std::move(file));
  }
  return files;
}

bool SameFiles(const std::vector<LiveFile>& a, const std::vector<LiveFile>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    uint8_t one[image::catalogEntryBytes];
    uint8_t other[image::catalogEntryBytes];
    // Entries are compared in their encoded form, byte for byte as they stand on a disk, which
    // leaves out any padding in the struct.
    image::EncodeCatalogEntry(a[k].entry, one);
    image::EncodeCatalogEntry(b[k].entry, other);
    if (std::memcmp(one, other, sizeof one) != 0 || a[k].bytes != b[k].bytes) return false;
  }
  return true;
}

// Whether the bytes read back give the disk the edit made: the same live
// files with the same bytes, and for a disk image the same catalog and disk
// information as well.
bool ReadsBackAs(const std::vector<uint8_t>& bytes, const image::Disk& edited, const std::string& path) {
  image::Opened back = image::ReadImage(bytes, path);
  if (!back.Ok() || !SameFiles(LiveFiles(back.disk), LiveFiles(edited))) return false;
  if (edited.format == image::Format::Scl) return true;
  return std::memcmp(back.disk.data.data(), edited.data.data(), image::catalogBytes + image::sectorBytes) == 0;
}

// The image's path while a writer waits for its lock, for the note.
const std::string* waitedFor = nullptr;

void SayWaiting() {
  // LockFile calls this without arguments, so the path comes through waitedFor, which is set only
  // while LockImage waits.
  if (waitedFor == nullptr) return;
  Complain("trovik: " + platform::TerminalSafe(*waitedFor) +
           ": waiting for another program that is writing the image (at most " + std::to_string(lockWaitSeconds) +
           " s)\n");
}

// The directory part of a path: "." when it has none.
std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The directory the new image is made in, as the user knows it: the one
// the path names, or the one its symbolic link leads to.
std::string UnwritableDirectory(const std::string& path, const std::string& target) {
  struct stat status;
  // lstat looks at the link itself; stat would follow it and never report one.
  bool linked = lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  return "the directory " + DirectoryPart(linked ? target : path) +
         " is not writable: trovik makes the new image there and renames it into place";
}

}  // namespace

const char* const changeHelp =
    "The image is locked against other writers (waiting for one up to 30 s), read whole and checked first: one with a fault check reports is refused unless --force is given. "
    "The new image is written beside it and renamed over it when whole; a refused or failed change leaves it as it was. "
    "Exit status: 0 written, 1 refused or failed, 2 a usage error.";

std::string NotWritten(const std::string& path, const std::string& reason) {
  // Paths and names typed by the user are shown as text, never as terminal commands.
  return "trovik: " + platform::TerminalSafe(path) + ": not written: " + platform::TerminalSafe(reason) + "\n";
}

bool IsTheImage(const ImageToChange& image, const std::string& path) {
  std::optional<platform::FileStamp> stamp = platform::StampOf(path.c_str());
  return stamp && stamp->SameFile(image.stamp);
}

std::optional<platform::FileLock> LockImage(const std::string& path, const std::string& target) {
  waitedFor = &path;
  platform::Locked locked = platform::LockFile(target.c_str(), std::chrono::seconds(lockWaitSeconds), SayWaiting);
  waitedFor = nullptr;
  // Tested before Ok() so that a lock held too long gets its own words instead of a system error.
  if (locked.busy) {
    Complain(NotWritten(path, "another program is writing the image: it held the image's lock for " +
                                  std::to_string(lockWaitSeconds) + " s"));
    return std::nullopt;
  }
  if (!locked.Ok()) {
    Complain("trovik: " + platform::TerminalSafe(path) + ": " + std::string(locked.operation) + ": " +
             std::strerror(locked.errnoValue) + "\n");
    return std::nullopt;
  }
  return std::move(locked.lock);
}

std::string WriteFailure(const std::string& path, const std::string& target, std::string_view operation,
                         int errnoValue) {
  // Only a refusal to create the new file points to the directory; other failures keep the
  // system's own text.
  if (operation == "creating" && (errnoValue == EACCES || errnoValue == EPERM)) {
    return UnwritableDirectory(path, target);
  }
  return std::string(operation) + ": " + std::strerror(errnoValue);
}

bool DirectoryWritable(const std::string& path, const std::string& target) {
  // The directory matters because the new image is created there and renamed; the image's own
  // permissions are checked apart in ReadImageToChange.
  if (access(DirectoryPart(target).c_str(), W_OK | X_OK) == 0) return true;
  Complain(NotWritten(path, UnwritableDirectory(path, target)));
  return false;
}

void NoteOtherLinks(const std::string& path, const platform::FileStamp& stamp) {
  // The rename replaces one name only: with 3 links, the 2 others go on naming the old file.
  if (stamp.links <= 1) return;
  Complain("trovik: " + platform::TerminalSafe(path) + ": written as a new file: the image's " +
           std::to_string(stamp.links - 1) + " other hard link(s) still hold the old image\n");
}

std::optional<ImageToChange> ReadImageToChange(const std::string& path, bool force) {
  ImageToChange image;
  image.path = path;
  char resolved[PATH_MAX];
  // Symbolic links are resolved first, so the lock and the rename act on the real file and the
  // link itself survives.
  if (realpath(path.c_str(), resolved) == nullptr) {
    Complain("trovik: " + platform::TerminalSafe(path) + ": " + std::strerror(errno) + "\n");
    return std::nullopt;
  }
  image.target = resolved;
  // Locked before reading, so that a writer that honours the lock cannot change the image between
  // reading and writing.
  std::optional<platform::FileLock> lock = LockImage(path, image.target);
  if (!lock) return std::nullopt;
  image.lock = std::move(*lock);
  // Reads through the locked descriptor; opening the path again could reach a different file.
  platform::WholeFile whole = platform::ReadWholeFile(image.lock.Descriptor());
  if (!whole.Ok()) {
    Complain("trovik: " + platform::TerminalSafe(path) + ": " + std::string(whole.operation) + ": " +
             std::strerror(whole.errnoValue) + "\n");
    return std::nullopt;
  }
  image.stamp = whole.stamp;
  if (!S_ISREG(image.stamp.mode)) {
    Complain(NotWritten(path, "it is not a regular file"));
    return std::nullopt;
  }
  image::Opened opened = image::ReadImage(whole.bytes, path);
  if (!opened.Ok()) {
    Complain(ImageErrorLine(path, opened.error));
    return std::nullopt;
  }
  if (!image::WrittenInPlace(opened.disk.format)) {
    Complain(NotWritten(path, image::NotWrittenInPlace(opened.disk.format)));
    return std::nullopt;
  }
  // Both tests are needed: access lets root write to a file with no write bits, and the bits alone
  // do not say that this user may write.
  if ((image.stamp.mode & 0222) == 0 || access(image.target.c_str(), W_OK) != 0) {
    Complain(NotWritten(path, "the image is read-only"));
    return std::nullopt;
  }
  if (!DirectoryWritable(path, image.target)) return std::nullopt;
  std::vector<Finding> faults = Faults(opened.disk);
  // Kept for WriteChangedImage, which looks for new faults only in an image that had none.
  image.clean = faults.empty();
  if (!image.clean && !force) {
    Complain(NotWritten(path, FaultText(faults) + " (--force writes all the same)"));
    return std::nullopt;
  }
  image.bytes = std::move(whole.bytes);
  image.disk = std::move(opened.disk);
  return image;
}

int WriteChangedImage(ImageToChange& image, const image::Edited& edited, bool force) {
  if (!edited.Ok()) {
    Complain(NotWritten(image.path, edited.error.detail));
    return statusFailed;
  }
  if (image.clean && !force) {
    std::vector<Finding> faults = Faults(edited.disk);
    if (!faults.empty()) {
      Complain(NotWritten(image.path,
                          "the change would leave a fault: " + faults.front().text + " (--force writes all the same)"));
      return statusFailed;
    }
  }
  image::Written written = image::RewrittenImage(edited.disk, image.bytes);
  if (!written.Ok()) {
    Complain(NotWritten(image.path, written.error.detail));
    return statusFailed;
  }
  // Same bytes mean no new file: the write, and the note on hard links, are skipped.
  if (written.bytes == image.bytes) return statusDone;
  if (!ReadsBackAs(written.bytes, edited.disk, image.path)) {
    Complain(NotWritten(image.path, "the new image does not read back as the change meant it (a fault of trovik's)"));
    return statusFailed;
  }
  // The stamp catches a program that wrote without taking the lock: the image is replaced only if
  // it still matches what was read.
  platform::WriteOutcome outcome = platform::WriteImage(AT_FDCWD, image.target.c_str(), written.bytes,
                                                        platform::Existing::ReplaceIfUnchanged, &image.stamp);
  // Let go as soon as the write has ended, whether it worked or not, so waiting programs need not
  // wait for the messages.
  image.lock.Release();
  if (outcome.changedMeanwhile) {
    Complain(NotWritten(image.path, "another program changed the image since trovik read it"));
    return statusFailed;
  }
  if (!outcome.Ok()) {
    Complain(NotWritten(image.path, WriteFailure(image.path, image.target, outcome.operation, outcome.errnoValue)));
    return statusFailed;
  }
  NoteOtherLinks(image.path, image.stamp);
  return statusDone;
}

}  // namespace cli
