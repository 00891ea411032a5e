/*
 * Stands between the commands and the archive layer: one argument goes in, and text for each image
 * or a single opened disk comes out. Failures to open become error lines, gathered in the report
 * by ReportSources but printed at once by OpenImageToRead. StandardInputOnce looks at the whole
 * argument list, which neither of the others sees.
 */
#include "cli/sources.h"

#include "cli/listing.h"
#include "cli/output.h"

namespace cli {

bool StandardInputOnce(const std::vector<std::string>& images) {
  int count = 0;
  for (const std::string& image : images) count += image == archives::standardInput ? 1 : 0;
  if (count <= 1) return true;
  Complain("trovik: '-' is given " + std::to_string(count) + " times: standard input can be read once\n");
  return false;
}

ImageReport ReportSources(const std::string& argument, image::Reading reading, bool hash, int& failed,
                          const std::function<std::string(const archives::Source&)>& work, image::FetchBuffer* buffer,
                          Output* direct) {
  ImageReport report;
  archives::Outcome outcome = archives::EachImage(
      argument, reading,
      [&](archives::Source&& source) {
        if (!source.opened.Ok()) {
          report.err += ImageErrorLine(source.Name(), source.opened.error);
          return;
        }
        // Text given to direct is not in report.out as well; error lines go into the report either
        // way.
        if (direct != nullptr) {
          direct->Add(work(source));
        } else {
          report.out += work(source);
        }
      },
      hash, buffer);
  failed += outcome.failed;
  if (outcome.skipped > 0) {
    report.err += "trovik: " + archives::Source{argument, "", false, {}, {}}.Name() + ": " +
                  std::to_string(outcome.skipped) +
                  (outcome.skipped == 1 ? " member is neither a disk image nor a tape: skipped\n"
                                        : " members are neither disk images nor tapes: skipped\n");
  }
  return report;
}

// The name is handed over before the check, so the caller has it on failure too.
std::optional<image::Disk> OpenImageToRead(const std::string& path, std::string* name) {
  archives::Source source = archives::OneImage(path);
  if (name != nullptr) *name = source.Name();
  if (!source.opened.Ok()) {
    Complain(ImageErrorLine(source.Name(), source.opened.error));
    return std::nullopt;
  }
  return std::move(source.opened.disk);
}

}  // namespace cli
