/*
 * Makes an empty disk image or SCL archive under the name given. The extension picks the format,
 * and the disk is built and labelled in memory before the target is looked at. A file already
 * there has to pass the tests for force, lock, file type and permission in that order; the stamp
 * taken under the lock then goes to the writer, so that a file changed since is refused instead of
 * replaced. The image's bytes are complete before the writer is called.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/changeimage.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "image/edit.h"
#include "image/format.h"
#include "image/open.h"
#include "platform/filewriter.h"
#include "platform/printable.h"

namespace cli {

int RunNew(const NewOptions& options) {
  const std::string& path = options.image;
  std::optional<image::Format> format = image::FormatFromExtension(path);
  // This is a usage error, decided from the name alone: neither the other options nor the disk
  // have been looked at yet.
  if (!format || !image::WrittenInPlace(*format)) {
    Complain("trovik: " + platform::TerminalSafe(path) + ": the name ends in no extension of a format new writes (" +
             image::ExtensionList(image::Listed::WrittenInPlace) + ")\n");
    return statusUsage;
  }
  std::string label = options.label.value_or("");
  // What counts is whether an option was given, not its value: --tracks 80 is refused for an SCL
  // archive although 80 is the default. That is why the options stay optional up to here and get
  // their defaults later.
  if (*format == image::Format::Scl && (options.label || options.tracks || options.sides)) {
    Complain(NotWritten(path, "an SCL archive holds files only, no label and no disk shape (.trd and .fdi hold them)"));
    return statusFailed;
  }
  // The label's rules are those of trovik label.
  image::Disk disk = image::FormattedDisk(*format, options.tracks.value_or(80), options.sides.value_or(2), "");
  image::Edited labelled = image::Relabel(disk, label);
  if (!labelled.Ok()) {
    Complain(NotWritten(path, labelled.error.detail));
    return statusFailed;
  }
  // A file replaced is replaced as an image a command changes is: under its
  // lock, only while it is the file looked at, keeping its mode and owner.
  std::optional<platform::FileStamp> before;
  std::optional<platform::FileLock> lock;
  std::string target = path;
  if (platform::StampOf(path.c_str())) {
    std::string taken = TakenOutputLine(platform::TerminalSafe(path), path.c_str(), options.force);
    if (!taken.empty()) {
      Complain(taken);
      return statusFailed;
    }
    char resolved[PATH_MAX];
    // Writing to the resolved path replaces the file a symbolic link points to and leaves the link
    // standing. If the path cannot be resolved, target stays the name as given. Messages go on
    // showing path, the name the user typed.
    if (realpath(path.c_str(), resolved) != nullptr) target = resolved;
    lock = LockImage(path, target);
    if (!lock) return statusFailed;
    // The earlier look at the path only told that something is there. This stamp comes from the
    // locked descriptor, so it describes the very file the lock holds, and it is the one the
    // writer compares against.
    before = platform::StampOf(lock->Descriptor());
    if (!before || !S_ISREG(before->mode)) {
      Complain(NotWritten(path, "it is not a regular file"));
      return statusFailed;
    }
    // Both tests are needed: for root, access grants writing even to a file of mode 0444, while
    // the mode bits (0444 & 0222 is 0) still show that it is meant to be read-only.
    if ((before->mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) {
      Complain(NotWritten(path, "the file there is read-only"));
      return statusFailed;
    }
  }
  if (before && !DirectoryWritable(path, target)) return statusFailed;
  image::Written written = image::ImageBytes(labelled.disk, *format);
  if (!written.Ok()) {
    Complain(NotWritten(path, written.error.detail));
    return statusFailed;
  }
  platform::WriteOutcome outcome = platform::WriteImage(
      AT_FDCWD, target.c_str(), written.bytes,
      before ? platform::Existing::ReplaceIfUnchanged : platform::Existing::Keep, before ? &*before : nullptr);
  // The lock has to last until the write has returned, or another trovik could change the file
  // between the stamp and the replacement. The early returns above release it through its
  // destructor.
  lock.reset();
  if (outcome.changedMeanwhile) {
    Complain(NotWritten(path, "another program changed the file since trovik looked at it"));
    return statusFailed;
  }
  if (!outcome.Ok()) {
    // These two errors mean that the name is taken, by a file or a directory, and have wording of
    // their own in OutputFailureLine. The others are told by the step that failed.
    if (outcome.errnoValue == EEXIST || outcome.errnoValue == EISDIR) {
      Complain(OutputFailureLine(platform::TerminalSafe(path), outcome));
    } else {
      Complain(NotWritten(path, WriteFailure(path, target, outcome.operation, outcome.errnoValue)));
    }
    return statusFailed;
  }
  if (before) NoteOtherLinks(path, *before);
  if (options.quiet) return statusDone;
  Output out(STDOUT_FILENO);
  const image::DiskInfo& info = labelled.disk.info;
  // The defaults 80 and 2 are repeated from the call that formats the disk and have to change
  // together with it. With them the line reads "80 tracks, 2 sides, 2544 free sectors", since (80
  // x 2 - 1) x 16 is 2544.
  out.Add(platform::TerminalSafe(path) + ": " + std::string(image::FormatName(*format)) + ", " +
          (*format == image::Format::Scl
               ? std::string("no files")
               : std::to_string(options.tracks.value_or(80)) + " tracks, " + std::to_string(options.sides.value_or(2)) +
                     (options.sides.value_or(2) == 1 ? " side, " : " sides, ") + std::to_string(info.freeSectors) +
                     " free sectors") +
          "\n");
  return ReportOutputError(out) ? statusFailed : statusDone;
}

Run SetUpNew(CLI::App& command) {
  auto options = std::make_shared<NewOptions>();
  command.add_option("--label", options->label, "the disk label, at most 8 characters")->type_name("TEXT");
  command.add_option("--tracks", options->tracks, "40 or 80 (default 80)")
      ->check(CLI::IsMember({40, 80}))
      ->type_name("N");
  command.add_option("--sides", options->sides, "1 or 2 (default 2)")->check(CLI::IsMember({1, 2}))->type_name("N");
  command.add_flag("-f,--force", options->force, "replace a file of that name");
  AddQuietOption(command, options->quiet);
  command
      .add_option("IMAGE", options->image,
                  "the image to make: " + image::ExtensionList(image::Listed::WrittenInPlace, " or "))
      ->required()
      ->type_name("");
  command.footer(Wrapped(
      "A disk as TR-DOS's FORMAT leaves it: an empty catalog, the disk information (disk type 0x16 for 80 tracks on two sides, 0x17 for 40 on two, 0x18 for 80 on one, 0x19 for 40 on one; (tracks x sides - 1) x 16 free sectors), every other byte 0. "
      "An SCL archive holds no label and no shape. "
      "An existing IMAGE is kept unless --force is given. "
      "Exit status: 0 made, 1 refused or failed, 2 a usage error."));
  return [options] { return RunNew(*options); };
}

}  // namespace cli
