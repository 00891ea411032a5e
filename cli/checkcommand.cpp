#include "cli/commands.h"
#include "cli/diskmap.h"
#include "cli/findings.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "image/open.h"

#include <unistd.h>

namespace cli {

int RunCheck(const CheckOptions& options) {
  Output out(STDOUT_FILENO);
  bool colour = isatty(STDOUT_FILENO) == 1;
  bool unreadable = false;
  bool troubled = false;
  ReportEach(
      options.images,
      [&](const std::string& path) {
        image::Opened opened = image::OpenImage(path.c_str());
        if (!opened.Ok()) {
          unreadable = true;
          return ImageReport{"", ImageErrorLine(path, opened.error)};
        }
        std::vector<Finding> findings = CheckDisk(opened.disk);
        troubled = troubled || Troubled(findings);
        ImageReport report;
        for (const Finding& finding : findings) report.out += FindingLine(path, finding);
        report.out += CheckSummaryLine(path, findings);
        if (options.map) report.out += MapText(MapDisk(opened.disk), opened.disk, colour) + "\n";
        return report;
      },
      out);
  // A report that did not reach its reader is a failure, as for every command.
  if (ReportOutputError(out)) return statusFailed;
  return unreadable ? statusUsage : troubled ? statusFailed : statusDone;
}

}  // namespace cli
