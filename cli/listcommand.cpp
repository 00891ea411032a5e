#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "image/open.h"

#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The image file's permission bits and time, which mc gives the files it
// copies out of it.
ExtfsStamp StampOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) return {};
  return ExtfsStamp{static_cast<unsigned>(facts.st_mode & 07777), static_cast<long long>(facts.st_mtime)};
}

}  // namespace

int RunList(const ListOptions& options) {
  Output out(STDOUT_FILENO);
  // The extfs form needs the data area (its sizes are those of the files),
  // --verify every byte; a listing alone only the catalog, fetched into one
  // buffer the images share.
  image::Reading reading =
      options.extfs || options.verify ? image::Reading::Whole : image::Reading::CatalogOnly;
  image::FetchBuffer buffer;
  // Headings and totals for people; a pipe gets the lines scripts read.
  bool forPeople = isatty(STDOUT_FILENO) == 1;
  int failed = 0;
  ReportEach(
      options.images,
      [&](const std::string& path) {
        image::Opened opened = image::OpenImage(path.c_str(), reading, &buffer);
        if (!opened.Ok()) {
          ++failed;
          return ImageReport{"", ImageErrorLine(path, opened.error)};
        }
        if (options.extfs) return ImageReport{ExtfsListing(opened.disk, StampOf(path)), ""};
        return ImageReport{options.json ? ListingJson(path, opened.disk, options.deleted)
                                        : ListingText(path, opened.disk, options.deleted, forPeople),
                           ""};
      },
      out);
  if (ReportOutputError(out)) return statusFailed;
  return failed > 0 ? statusFailed : statusDone;
}

}  // namespace cli
