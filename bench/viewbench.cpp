/*
 * Measures what one long BASIC file costs to view, in terminal bytes, heap allocations and run
 * time, and prints the results as tables. MeasureFileView builds one disk image, works out the
 * expected screens in this process, then runs two terminal sessions against them, one counting
 * bytes and one counting allocations, before it times whole command runs. The expected screens and
 * the typed keys come from the same list and must be walked in the same order. The results gather
 * in one ViewFigures, which PrintFileView only reads.
 */
#include "bench/viewbench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "basicbuilder.h"
#include "bench/allocreport.h"
#include "bench/floor.h"
#include "bench/ptyrun.h"
#include "headless.h"
#include "platform/keycodes.h"
#include "support/session.h"
#include "viewdisk.h"

namespace bench {

namespace {

constexpr const char* imageName = "VIEW.TRD";
constexpr std::size_t programSize = 40 * 1024;

// One key in two forms: `typed` goes to the running program through its terminal, keyCode to the
// in-process view that gives the expected screen. Both must mean the same key.
struct Key {
  std::string name;
  std::string typed;  // as xterm sends it
  uint16_t keyCode;
};

// The order is part of the data: each key acts on the screen left by those before it, so the three
// Tab entries send the same byte but land on different views.
const std::vector<Key>& ViewKeys() {
  static const std::vector<Key> keys = {
      {"PgDn", "\x1b[6~", platform::keyPageDown},
      {"Down", "\x1b[B", platform::keyDown},
      {"End", "\x1b[F", platform::keyEnd},
      {"Home", "\x1b[H", platform::keyHome},
      {"Tab: the text view", "\t", platform::keyTab},
      {"Tab: the hex view", "\t", platform::keyTab},
      {"Tab: the listing", "\t", platform::keyTab},
  };
  return keys;
}

unsigned long At(const Report& report, const char* name) {
  auto it = report.find(name);
  return it == report.end() ? 0UL : it->second;
}

// `view` holds one screen more than ViewKeys() has keys: view[k + 1] follows key k, so seven keys
// make eight screens.
struct Screens {
  e2e::Video list;
  std::vector<e2e::Video> view;  // after F3, then after each view key
};

// Made in this process; the start-up's banner goes to /dev/null meanwhile.
Screens ExpectedScreens(const std::vector<uint8_t>& image) {
  // Text already buffered must leave before descriptor 1 is redirected, or it would be flushed
  // into /dev/null and lost.
  std::fflush(stdout);
  int standardOutput = dup(STDOUT_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDOUT_FILENO);
  close(nowhere);
  Screens screens;
  screens.list = e2e::ExpectedVideo(image, imageName, {});
  std::vector<uint16_t> keys;
  screens.view.push_back(e2e::ExpectedFileView(image, imageName, {}, 1, keys));
  for (const Key& key : ViewKeys()) {
    // The list grows and each call replays it from the opening of the file: the first gets PgDn,
    // the second PgDn and Down.
    keys.push_back(key.keyCode);
    screens.view.push_back(e2e::ExpectedFileView(image, imageName, {}, 1, keys));
  }
  dup2(standardOutput, STDOUT_FILENO);
  close(standardOutput);
  return screens;
}

// `known` carries what the terminal already shows from frame to frame, so each floor is the cost
// of turning the previous screen into the next. The list goes through FloorOfFrame first, its
// result dropped, so that F3 is measured from the list.
void MeasureBytes(ViewFigures& figures, const std::string& program, const std::vector<uint8_t>& image,
                  const Screens& screens) {
  TerminalKnown known;
  FloorOfFrame(known, screens.list, ColourForm::ansi16);
  e2e::StartOptions options;
  options.program = program;
  e2e::Session session;
  e2e::StartOnImage(session, image, imageName, options);
  e2e::WaitForVideo(session, screens.list, 5000);
  // Takes in output still arriving from the start-up before step() first samples bytesReceived;
  // otherwise it would be charged to F3.
  e2e::Pump(session, 100, 2000);
  figures.peakKibList = PeakResidentKib(session.program);
  auto step = [&](const std::string& name, const std::string& typed, const e2e::Video& video) {
    ViewStep measured;
    measured.name = name;
    measured.floor = FloorOfFrame(known, video, ColourForm::ansi16).bytes;
    std::size_t before = session.bytesReceived;
    e2e::Type(session, typed);
    measured.screenRight = e2e::WaitForVideo(session, video, 5000);
    e2e::Pump(session, 25, 1000);
    // Looks again after the pump, because bytes that came after the match are in the count and may
    // have altered the screen.
    measured.screenRight = measured.screenRight && e2e::VideoDifferences(session, video, 1).empty();
    measured.measured = session.bytesReceived - before;
    figures.steps.push_back(measured);
  };
  step("F3: the first page of the listing", "\x1bOR", screens.view[0]);
  figures.peakKibView = PeakResidentKib(session.program);
  for (std::size_t k = 0; k < ViewKeys().size(); ++k)
    step(ViewKeys()[k].name, ViewKeys()[k].typed, screens.view[k + 1]);
  step("Esc: the list again", "\x1b", screens.list);
  e2e::Type(session, e2e::keys::altX);
  e2e::WaitForExit(session, 5000);
}

// Reads the counting copy's report at three points: list shown, file opened, keys done. The totals
// are running ones, so each phase is a difference: 1000, 1040 and 1040 would give 40 for the
// opening and 0 for the keys.
void CountAllocations(ViewFigures& figures, const std::string& counting, const std::vector<uint8_t>& image,
                      const Screens& screens) {
  std::string reportPath = testsupport::MakeTempDir() + "/report";
  e2e::StartOptions options;
  options.program = counting;
  options.environment = {"TROVIK_BENCH_REPORT=" + reportPath};
  e2e::Session session;
  e2e::StartOnImage(session, image, imageName, options);
  bool right = e2e::WaitForVideo(session, screens.list, 5000) && e2e::Pump(session, 100, 2000);
  Report beforeF3 = ReadReport(reportPath);
  e2e::Type(session, "\x1bOR");
  right = right && e2e::WaitForVideo(session, screens.view[0], 5000) && e2e::Pump(session, 100, 2000);
  Report opened = ReadReport(reportPath);
  for (std::size_t k = 0; k < ViewKeys().size(); ++k) {
    e2e::Type(session, ViewKeys()[k].typed);
    // Once `right` is false the && skips the remaining waits, while the keys are still typed and
    // counted.
    right = right && e2e::WaitForVideo(session, screens.view[k + 1], 5000);
    ++figures.viewKeys;
  }
  e2e::Pump(session, 100, 2000);
  Report afterKeys = ReadReport(reportPath);
  e2e::Type(session, e2e::keys::altX);
  e2e::WaitForExit(session, 5000);
  figures.reported = right && !beforeF3.empty() && !opened.empty() && !afterKeys.empty();
  figures.openingAllocations = At(opened, "allocationsAfter") - At(beforeF3, "allocationsAfter");
  figures.openingBytes = At(opened, "bytesAfter") - At(beforeF3, "bytesAfter");
  figures.viewAllocations = At(afterKeys, "allocationsAfter") - At(opened, "allocationsAfter");
  figures.viewBytes = At(afterKeys, "bytesAfter") - At(opened, "bytesAfter");
}

std::size_t LinesIn(const std::string& path) {
  std::ifstream file(path);
  std::size_t lines = 0;
  std::string line;
  while (std::getline(file, line)) ++lines;
  return lines;
}

void MeasureTimes(ViewFigures& figures, const std::string& trovik, const std::string& directory,
                  const basicbuilder::Bytes& program, uint16_t programLength, int runs) {
  std::string tap = directory + "/prog.tap";
  // Only the first programLength bytes go into the TAP; whatever follows them in the file is left
  // out.
  basicbuilder::Bytes data(program.begin(), program.begin() + programLength);
  diskbuilder::WriteFileBytes(tap, basicbuilder::ProgramTap(data, programLength, 10));
  std::string image = directory + "/" + imageName;
  std::string viewOut = directory + "/view.txt", listOut = directory + "/listbasic.txt";
  figures.runs = runs;
  figures.haveListbasic = TimeProgram({"listbasic", tap}, "", listOut).MsWhenOk() >= 0;
  std::vector<double> view, list;
  for (int run = 0; run < runs; ++run) {
    double viewMs = TimeProgram({trovik, "view", "--as", "basic", image, "prog.B"}, "", viewOut).MsWhenOk();
    // Without listbasic the time is 0, not negative, so the check below does not take it for a
    // failed run.
    double listMs = figures.haveListbasic ? TimeProgram({"listbasic", tap}, "", listOut).MsWhenOk() : 0;
    // One failure drops both times of the run, so the two medians cover the same runs.
    if (viewMs < 0 || listMs < 0) {
      ++figures.failures;
      continue;
    }
    view.push_back(viewMs);
    list.push_back(listMs);
  }
  figures.viewMs = Median(view);
  figures.listbasicMs = Median(list);
  // Each run writes to the same two paths, so the lines are counted in what the last run left
  // there.
  figures.viewLines = LinesIn(viewOut);
  figures.listbasicLines = figures.haveListbasic ? LinesIn(listOut) : 0;
}

}  // namespace

ViewFigures MeasureFileView(const std::string& program, const std::string& counting, int runs) {
  ViewFigures figures;
  uint16_t programLength = 0;
  basicbuilder::Bytes file = testsupport::LongProgram(programSize, programLength);
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("VIEWBENCH");
  testsupport::AddBasicFile(disk, "prog", file, programLength, programLength);
  std::vector<uint8_t> image = diskbuilder::TrdBytes(disk);
  figures.programBytes = file.size();
  Screens screens = ExpectedScreens(image);
  MeasureBytes(figures, program, image, screens);
  CountAllocations(figures, counting, image, screens);
  std::string directory = testsupport::MakeTempDir();
  // The sessions took the image as bytes; MeasureTimes needs it as a file in `directory` before it
  // starts.
  diskbuilder::WriteFileBytes(directory + "/" + imageName, image);
  MeasureTimes(figures, program, directory, file, programLength, runs);
  return figures;
}

void PrintFileView(const ViewFigures& figures) {
  std::printf("\n6. The file view (F3) of a BASIC program of %zu bytes, %zu lines by listbasic\n", figures.programBytes,
              figures.listbasicLines);
  std::printf("   %-36s %9s %9s %7s\n", "bytes to the terminal, 16 colours", "measured", "floor", "ratio");
  int within = 0, right = 0;
  for (const ViewStep& step : figures.steps) {
    // A floor of 0 gives a ratio of 0 instead of a division by zero, and such a step counts as
    // within. 500 bytes over a floor of 400 make 1.25, which still counts.
    double ratio = step.floor > 0 ? static_cast<double>(step.measured) / static_cast<double>(step.floor) : 0;
    within += ratio <= 1.25 ? 1 : 0;
    right += step.screenRight ? 1 : 0;
    std::printf("   %-36s %9zu %9zu %6.2fx\n", step.name.c_str(), step.measured, step.floor, ratio);
  }
  std::printf("   within 1.25x of their floor: %d of %zu; screens equal to the video buffer: %d of %zu\n", within,
              figures.steps.size(), right, figures.steps.size());
  if (figures.reported) {
    std::printf("   %-36s %9lu %9s   %lu bytes\n", "heap allocations opening the view", figures.openingAllocations, "",
                figures.openingBytes);
    std::printf("   %-36s %9lu %9d   %lu bytes\n",
                ("  then over " + std::to_string(figures.viewKeys) + " keys in it").c_str(), figures.viewAllocations, 0,
                figures.viewBytes);
  } else {
    std::printf("   heap allocations: the counting copy wrote no report, or a screen differed\n");
  }
  std::printf("   %-36s %6ldKiB %6ldKiB\n", "peak resident: list, view open", figures.peakKibList, figures.peakKibView);
  std::printf("   %-36s %9s %9s %7s\n", "listing to a file, median of runs", "trovik", "listbasic", "ratio");
  if (figures.haveListbasic) {
    std::printf("   %-36s %7.2fms %7.2fms %6.2fx\n",
                ("view --as basic, " + std::to_string(figures.runs) + " runs").c_str(), figures.viewMs,
                figures.listbasicMs, figures.listbasicMs > 0 ? figures.viewMs / figures.listbasicMs : 0);
  } else {
    std::printf("   %-36s %7.2fms   (listbasic is not installed: fuse-emulator-utils)\n", "view --as basic",
                figures.viewMs);
  }
  std::printf("   lines: trovik %zu (the listing, a blank line, the autostart line), listbasic %zu%s\n",
              figures.viewLines, figures.listbasicLines,
              figures.failures > 0 ? (", " + std::to_string(figures.failures) + " RUNS FAILED").c_str() : "");
  std::printf(
      "   floor of a frame as in table 1; trovik view --as basic and listbasic (on a TAP of the same\n"
      "   program) write to a file, spawn to exit\n");
}

}  // namespace bench
