#include "cli/commands.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "image/open.h"

#include <unistd.h>

namespace cli {

int RunList(const ListOptions& options) {
  Output out(STDOUT_FILENO);
  // Only the extfs form needs the data area: its sizes are those of the files.
  image::Reading reading = options.extfs ? image::Reading::Whole : image::Reading::CatalogOnly;
  int failed = 0;
  ReportEach(
      options.images,
      [&](const std::string& path) {
        image::Opened opened = image::OpenImage(path.c_str(), reading);
        if (!opened.Ok()) {
          ++failed;
          return ImageReport{"", ImageErrorLine(path, opened.error)};
        }
        if (options.extfs) return ImageReport{ExtfsListing(opened.disk), ""};
        return ImageReport{options.json ? ListingJson(path, opened.disk, options.deleted)
                                        : ListingText(path, opened.disk, options.deleted),
                           ""};
      },
      out);
  if (ReportOutputError(out)) return statusFailed;
  return failed > 0 ? statusFailed : statusDone;
}

}  // namespace cli
