/*
 * Checks the named images and gathers the outcome into one exit status. SetUpCheck ties the
 * command's options to a CheckOptions shared with the run it returns. RunCheck gives ReportEach a
 * callback per argument, which in turn gives ReportSources a callback that makes one source's disk
 * into text; unreadable and troubled live outside both callbacks and decide the status at the end.
 */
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
#include "cli/sources.h"
#include "image/open.h"

namespace cli {

int RunCheck(const CheckOptions& options) {
  Output out(STDOUT_FILENO);
  bool colour = UseColour(options.colour, STDOUT_FILENO);
  int unreadable = 0;
  bool troubled = false;
  if (!StandardInputOnce(options.images)) return statusUsage;
  ReportEach(
      options.images,
      [&](const std::string& argument) {
        return ReportSources(argument, image::Reading::Whole, false, unreadable, [&](const archives::Source& source) {
          const image::Disk& disk = source.opened.disk;
          std::string path = source.Name();
          std::vector<Finding> findings = CheckDisk(disk);
          // Once true it stays true, so a later disk without trouble cannot hide an earlier one.
          troubled = troubled || Troubled(findings);
          std::string text;
          for (const Finding& finding : findings) text += FindingLine(path, finding);
          text += CheckSummaryLine(path, findings);
          if (options.map) text += MapText(MapDisk(disk), disk, colour) + "\n";
          return text;
        });
      },
      out);
  // A report that did not reach its reader is a failure, as for every command.
  if (ReportOutputError(out)) return statusFailed;
  // An unreadable image outranks findings: one of each gives 2, not 1.
  return unreadable > 0 ? statusUsage : troubled ? statusFailed : statusDone;
}

Run SetUpCheck(CLI::App& command) {
  // Shared with the returned run because the parse fills these fields, and the run reads them,
  // after this function has returned.
  auto options = std::make_shared<CheckOptions>();
  command.add_flag("--map", options->map, "a picture of each disk: one row per track, one letter per sector");
  AddColourOption(command, options->colour, "the map");
  command.add_option("IMAGE", options->images, "disk images")->required()->type_name("");
  command.footer(Wrapped(
      "One line per finding, with its severity: error (data lost or at risk), warning (TR-DOS is misled), note (harmless). "
      "Exit status: 0 no errors or warnings, 1 some, or the report could not be written, 2 an image could not be read or a usage error."));
  return [options] { return RunCheck(*options); };
}

}  // namespace cli
