#include <CLI/CLI.hpp>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/diskmap.h"
#include "cli/findings.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "image/open.h"

namespace cli {

int RunCheck(const CheckOptions& options) {
  Output out(STDOUT_FILENO);
  bool colour = UseColour(options.colour, STDOUT_FILENO);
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

Run SetUpCheck(CLI::App& command) {
  auto options = std::make_shared<CheckOptions>();
  command.add_flag("--map", options->map, "a picture of each disk: one row per track, one letter per sector");
  AddColourOption(command, options->colour, "the map");
  command.add_option("IMAGE", options->images, "disk images")->required()->type_name("");
  command.footer(Wrapped(
      "One line per finding, with its severity: error (data lost or at risk), warning (TR-DOS is misled), "
      "note (harmless). Exit status: 0 no errors or warnings, 1 some, or the report could not be written, 2 an "
      "image could not be read or a usage error."));
  return [options] { return RunCheck(*options); };
}

}  // namespace cli
