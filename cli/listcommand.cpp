/*
 * Lists images in one of several forms and sums up the outcome as an exit status. RunList decides
 * how much of each image to read, then ReportEach calls one function per path, and ReportSources
 * another per image found there. The inner function makes the listing and adds to the complaints,
 * doubts and failure count held by the functions around it. SetUpList declares the options and
 * returns the closure that starts all this.
 */
#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/sources.h"
#include "image/open.h"

namespace cli {

namespace {

// The image file's permission bits and time, which mc gives the files it
// copies out of it.
ExtfsStamp StampOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return {};
  // The mask drops the file type and keeps the permissions: a mode of 0100644 becomes 0644.
  return ExtfsStamp{static_cast<unsigned>(facts.st_mode & 07777), static_cast<long long>(facts.st_mtime)};
}

}  // namespace

int RunList(const ListOptions& options) {
  Output out(STDOUT_FILENO);
  // The extfs form needs the data area (its sizes are those of the files),
  // --verify every byte; a listing alone only the catalog, fetched into one
  // buffer the images share.
  image::Reading reading =
      options.extfs || options.verify || options.hash ? image::Reading::Whole : image::Reading::CatalogOnly;
  image::FetchBuffer buffer;
  // Headings and totals for people; a pipe gets the lines scripts read.
  bool forPeople = isatty(STDOUT_FILENO) == 1;
  int failed = 0;
  // Asked before any image is read, so a refused argument list ends with the usage status and no
  // partial listing.
  if (!StandardInputOnce(options.images)) return statusUsage;
  ReportEach(
      options.images,
      [&](const std::string& path) {
        std::string doubts;
        std::string complaints;
        ImageReport report = ReportSources(
            path, reading, options.hash, failed,
            [&](const archives::Source& source) {
              // The extfs form returns before the lines below, so it adds no doubts or tape
              // complaints and a cut tape does not raise its failure count.
              if (options.extfs) return ExtfsListing(source.opened.disk, StampOf(source.path));
              doubts += HobetaDoubtLine(source.Name(), source.opened.disk);
              ListingExtras extras;
              if (source.inArchive) {
                extras.archive = source.path;
                extras.member = source.member;
              }
              extras.imageSha256 = source.sha256;
              extras.fileHashes = options.hash;
              std::string name = source.Name();
              // A cut tape is still listed in full, but counting it here makes the exit status 1.
              if (TapeIsCut(source.opened.disk)) ++failed;
              complaints += TapeComplaints(name, source.opened.disk);
              // With both given, --json wins over --blocks.
              return options.json     ? ListingJson(name, source.opened.disk, options.deleted, extras)
                     : options.blocks ? BlocksText(name, source.opened.disk)
                                      : ListingText(name, source.opened.disk, options.deleted, forPeople, extras);
            },
            &buffer, forPeople ? nullptr : &out);
        // Complaints about tapes come before the report's own errors, and Hobeta doubts after
        // them.
        report.err = complaints + report.err + doubts;
        return report;
      },
      out);
  // Listings that could not be written out fail the command even when every image was read.
  if (ReportOutputError(out)) return statusFailed;
  return failed > 0 ? statusFailed : statusDone;
}

Run SetUpList(CLI::App& command) {
  // Shared with the returned closure, since the parser writes into these fields after this
  // function is done.
  auto options = std::make_shared<ListOptions>();
  command.add_flag("--json", options->json, "one JSON object per image, on one line (JSON Lines)");
  command.add_flag("--deleted", options->deleted, "list deleted files too");
  // For Midnight Commander only: hidden from --help and from the completion.
  command.add_flag("--extfs", options->extfs, "ls -l lines for Midnight Commander: the files extract writes")
      ->group("");
  command.add_flag("--verify", options->verify, "read every byte and check the container's own sums");
  command.add_flag("--hash", options->hash, "SHA-256 of each image, and of each file as extract --raw writes it");
  command.add_flag("--blocks", options->blocks, "a tape's blocks (TAP, TZX, PZX), one line each");
  command.add_option("IMAGE", options->images, "disk images")->required()->type_name("");
  command.footer(Wrapped(
      "Per image a line with its path, format, label, files and free sectors, then one line per file: name, type, start, length, sectors, first track, first sector. "
      "Only what the catalog needs is read; --verify reads every byte and checks the container's own sums (SCL checksum, UDI CRC, every track's sectors), their warnings in --json. "
      "--blocks lists a tape's blocks instead: number, ID, kind, flag, length, checksum, the timings that are not the ROM's, pauses and texts. "
      "An image that cannot be read is named on standard error and the others are listed. "
      "An archive (zip, 7z, rar, tar, .gz...) is listed image by image as ARCHIVE//MEMBER; '-' reads standard input. "
      "Exit status: 0 all listed, 1 some could not be read or a tape ends inside a block, 2 a usage error."));
  return [options] { return RunList(*options); };
}

}  // namespace cli
