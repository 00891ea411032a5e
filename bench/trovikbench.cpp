// The benchmarks: what a key press costs on the terminal, how fast the program
// is on screen and gone again, how fast it extracts a full disk, how much
// memory it takes and whether it allocates while it runs, how fast its key
// decoder is, and what the file view costs (bench/viewbench.h). Every figure stands beside its floor, measured in the
// same run. Nothing is asserted: the table is for people to read.
//
//   trovikbench [--runs N] [--extract-runs N] [--program PATH] [--per-key]
//   trovikbench --write-images DIR   (the two disks, to profile by hand)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/decoderbench.h"
#include "bench/allocreport.h"
#include "bench/floor.h"
#include "bench/fulldisk.h"
#include "bench/ptyrun.h"
#include "bench/summary.h"
#include "bench/viewbench.h"
#include "headless.h"
#include "platform/keycodes.h"
#include "platform/render.h"
#include "support/session.h"

namespace bench {

namespace {

// The name the image has in the working directory of a run. CompareExtraction takes the same name
// out again, so the image is not counted as an extracted file.
constexpr const char* imageName = "FULL.TRD";

// The program under test: build/trovik unless --program names another build of it.
std::string program = TROVIK_BINARY;

// One key in its two forms: typed goes to the real program through the terminal, keyCode to the
// in-process run that makes the expected screen. Both must mean the same key, or the screens
// differ from this key on.
struct ScriptKey {
  std::string name;
  std::string typed;  // as xterm sends it
  uint16_t keyCode;
};

// Down through the whole list, then the other moves, the marks and the
// deleted-files switch twice.
std::vector<ScriptKey> BrowseScript(int listed) {
  std::vector<ScriptKey> script;
  // One Down fewer than there are files, since the cursor starts on the first. With 120 listed
  // files this gives 119 keys, and the nine below make the script 128 keys long.
  for (int i = 1; i < listed; ++i) script.push_back({"Down", std::string(e2e::keys::down), platform::keyDown});
  script.push_back({"PgDn", std::string(e2e::keys::pageDown), platform::keyPageDown});
  script.push_back({"PgUp", std::string(e2e::keys::pageUp), platform::keyPageUp});
  script.push_back({"Home", std::string(e2e::keys::home), platform::keyHome});
  script.push_back({"End", std::string(e2e::keys::end), platform::keyEnd});
  script.push_back({"Space", std::string(e2e::keys::space), platform::keySpace});
  script.push_back({"grey +", std::string(e2e::keys::plus), platform::keyPadPlus});
  script.push_back({"grey -", std::string(e2e::keys::minus), platform::keyPadMinus});
  script.push_back({"Alt+D", std::string(e2e::keys::altD), platform::keyAltD});
  // The second press hides the deleted files again. CountAllocations carries on from this state
  // and waits for exactly the listed number of files to be marked.
  script.push_back({"Alt+D", std::string(e2e::keys::altD), platform::keyAltD});
  return script;
}

std::string Ratio(double measured, double floor) {
  // With no floor there is nothing to divide by: 0 against 0 gives "-", and 5 against 0 gives
  // "inf". Otherwise 150 against 100 gives "1.50x".
  if (floor <= 0) return measured <= 0 ? "-" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", measured / floor);
  return text;
}

// What RenderFrame writes for the whole screen onto a terminal it knows nothing of.
std::size_t FullRedrawBytes(const e2e::Video& video, ColourForm form) {
  static platform::RenderState state;
  static char buffer[platform::renderBufferSize];
  // state outlives the call, and MeasureBytes comes here once for each colour form. Without this
  // the second call would start from the screen the first one left, and the count would no longer
  // be that of a full redraw.
  platform::InvalidateRender(state);
  state.colourForm = form == ColourForm::trueColour ? platform::ColourForm::trueColour : platform::ColourForm::ansi16;
  return platform::RenderFrame(state, video.cells, video.blinkMode, video.cursorShown, video.cursorColumn,
                               video.cursorRow, buffer, sizeof buffer);
}

// Returns the directory, not the path of the image: MeasureTimes starts the program there and
// names the image by its bare file name.
std::string WriteImageDir(const std::vector<uint8_t>& image) {
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/" + imageName, image);
  return directory;
}

// ---------------------------------------------------------------- 1. bytes

struct KeyBytes {
  std::string name;
  // Counted from just before the key is typed until the output has settled, so late bytes belong
  // to the key that caused them.
  std::size_t measured;
  std::size_t floor;
  bool screenRight;
};

// What one browse session sent, filled by MeasureBytes. keys has one entry for each script key, in
// script order. startBytes and exitBytes are more than figures: MeasureTimes hands them to the
// floor program to write again, as command line words, which is why main refuses a NUL byte in
// them.
struct ByteFigures {
  std::size_t beforeFrame = 0;  // banner and taking over the terminal
  std::size_t firstFrame = 0;
  std::size_t firstFrameFloor = 0;
  std::size_t fullRedraw = 0;
  bool firstFrameRight = false;
  std::vector<KeyBytes> keys;
  std::string startBytes;  // everything up to the complete first frame
  std::string exitBytes;   // everything after Alt+X
  // Stays -1 when the program did not end in time or was ended by a signal.
  int exitCode = -1;
  std::string firstWrong;  // the first screen that differed, for the note
};

// Plays the script in a live session and counts the bytes each step sends. videos must hold one
// screen more than script has keys: videos[0] is the first frame and videos[k + 1] the screen
// after key k. The floors are worked out beforehand from those screens alone, so they do not
// depend on what the program does.
ByteFigures MeasureBytes(const std::vector<uint8_t>& image, const std::vector<ScriptKey>& script,
                         const std::vector<e2e::Video>& videos, ColourForm form) {
  ByteFigures figures;
  TerminalKnown known;
  figures.firstFrameFloor = FloorOfFrame(known, videos[0], form).bytes;
  std::vector<std::size_t> floors;
  // known carries over from one screen to the next, the first frame included, so these calls must
  // run in script order: each floor is the price of going from the screen before to this one.
  for (std::size_t k = 0; k < script.size(); ++k) floors.push_back(FloorOfFrame(known, videos[k + 1], form).bytes);
  figures.fullRedraw = FullRedrawBytes(videos[0], form);

  e2e::StartOptions options;
  options.program = program;
  if (form == ColourForm::trueColour) options.colorTerm = "truecolor";
  e2e::Session session;
  e2e::StartOnImage(session, image, imageName, options);
  figures.firstFrameRight = e2e::WaitForVideo(session, videos[0], 5000);
  if (!figures.firstFrameRight) figures.firstWrong = "first frame:\n" + e2e::VideoDifferences(session, videos[0], 5);
  // The screen can match before the last byte has come in. Reading on until it is quiet puts such
  // bytes into startBytes; otherwise they would be charged to the first key.
  e2e::Pump(session, 100, 2000);
  figures.startBytes = session.output;
  // The frame is taken to begin at the colour reset followed by a clear of the screen, or failing
  // that at the switch to the alternate screen. With neither, frameStart is 0 and the whole output
  // counts as the first frame, with nothing before it.
  std::size_t frameStart = session.output.find("\x1b[0m\x1b[2J");
  if (frameStart == std::string::npos) frameStart = session.output.find("\x1b[?1049h");
  if (frameStart == std::string::npos) frameStart = 0;
  figures.beforeFrame = frameStart;
  figures.firstFrame = session.output.size() - frameStart;

  for (std::size_t k = 0; k < script.size(); ++k) {
    std::size_t before = session.bytesReceived;
    e2e::Type(session, script[k].typed);
    bool right = e2e::WaitForVideo(session, videos[k + 1], 3000);
    e2e::Pump(session, 25, 1000);
    // The second look comes after the output has settled. A screen that was right for a moment and
    // then changed again does not count as right.
    right = right && e2e::VideoDifferences(session, videos[k + 1], 1).empty();
    // Only the first difference is kept, because one wrong screen tends to make the later ones
    // wrong too.
    if (!right && figures.firstWrong.empty()) {
      figures.firstWrong = "after key " + std::to_string(k + 1) + " (" + script[k].name + "):\n" +
                           e2e::VideoDifferences(session, videos[k + 1], 5);
    }
    figures.keys.push_back({script[k].name, session.bytesReceived - before, floors[k], right});
  }
  // Taken before Alt+X is typed, so that exitBytes holds just what the program writes on its way
  // out.
  std::size_t beforeExit = session.output.size();
  e2e::Type(session, e2e::keys::altX);
  e2e::ExitStatus status = e2e::WaitForExit(session, 5000);
  figures.exitCode = status.ended && status.signal == 0 ? status.code : -1;
  figures.exitBytes = session.output.substr(beforeExit);
  return figures;
}

// ---------------------------------------------------------------- 2. time

// The shared objects a running process has mapped, by file name.
std::string MappedLibraries(pid_t pid) {
  // The maps file exists only while the process does, so this has to be called before the process
  // ends; if the file cannot be opened the result is an empty string.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(maps, line)) {
    // A line ends in the path of the mapped file: one ending in /lib/libc.so.6 gives libc.so.6.
    // Lines without a slash are anonymous memory and are passed over. Looking for .so from the
    // last slash on keeps a directory name from matching.
    std::size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    std::string name = line.substr(slash + 1);
    // A library is mapped in several pieces, one line each, so a name already seen is not added
    // again.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The program beside the floor program that writes the same bytes. The times and peaks are medians
// over the runs that worked, and -1 when none did.
struct TimeFigures {
  double programFrameMs = 0, programExitMs = 0, programTotalMs = 0;
  double writerFrameMs = 0, writerExitMs = 0, writerTotalMs = 0;
  long programPeakKib = -1, writerPeakKib = -1;  // at the first frame
  std::string programLibraries, writerLibraries;
  int runs = 0;
  int failures = 0;  // runs whose bytes differed from the harness's or that timed out
};

// Runs the program and the floor program in turn, each in a new pseudo-terminal, and times them to
// the first frame and from Alt+X to the end. It needs the finished result of MeasureBytes for the
// same image: the length of startBytes says when the frame is complete, and its contents say
// whether the frame is right.
TimeFigures MeasureTimes(const std::string& directory, const ByteFigures& bytes, int runs) {
  TimeFigures figures;
  figures.runs = runs;
  std::vector<double> frame[2], exit[2], total[2];
  std::vector<double> peak[2];
  for (int run = 0; run < runs; ++run) {
    // Both programs take their turn within each run, so that a change in the load of the machine
    // during the benchmark falls on both alike.
    for (int which = 0; which < 2; ++which) {
      std::vector<std::string> argv =
          which == 0 ? std::vector<std::string>{program, imageName}
                     : std::vector<std::string>{BENCH_FRAMEWRITER_BINARY, bytes.startBytes, bytes.exitBytes};
      PtyRun pty;
      StartPty(pty, argv, directory);
      bool framed = ReadUntilBytes(pty, bytes.startBytes.size(), 5000);
      // The clock is read before the bytes are compared, so the comparison is not part of the
      // frame time.
      Clock::time_point framedAt = Clock::now();
      framed = framed && pty.output.compare(0, bytes.startBytes.size(), bytes.startBytes) == 0;
      // The peak and the library names come from a live process, so they are taken before the key
      // that ends it.
      long peakKib = PeakResidentKib(pty.pid);
      if (run == 0) (which == 0 ? figures.programLibraries : figures.writerLibraries) = MappedLibraries(pty.pid);
      // A second starting point: the time spent since framedAt on comparing and on looking at the
      // process belongs to neither figure.
      Clock::time_point typedAt = Clock::now();
      TypeBytes(pty, e2e::keys::altX);
      bool ended = WaitForEnd(pty, 5000);
      // Reached by failed runs too, before the continue below, so each StartPty has its FinishPty.
      FinishPty(pty);
      if (!framed || !ended) {
        // A failed run adds to none of the lists, so the medians describe the same set of runs.
        ++figures.failures;
        continue;
      }
      frame[which].push_back(Milliseconds(framedAt - pty.started));
      exit[which].push_back(Milliseconds(pty.ended - typedAt));
      // The sum of the two spans rather than the end minus the start, which would include the
      // looking in between. With 3 ms to the frame, 5 ms of looking and 2 ms to exit, the total is
      // 5 ms and not 10.
      total[which].push_back(Milliseconds(framedAt - pty.started) + Milliseconds(pty.ended - typedAt));
      peak[which].push_back(static_cast<double>(peakKib));
    }
  }
  figures.programFrameMs = Median(frame[0]);
  figures.programExitMs = Median(exit[0]);
  figures.programTotalMs = Median(total[0]);
  figures.writerFrameMs = Median(frame[1]);
  figures.writerExitMs = Median(exit[1]);
  figures.writerTotalMs = Median(total[1]);
  figures.programPeakKib = static_cast<long>(Median(peak[0]));
  figures.writerPeakKib = static_cast<long>(Median(peak[1]));
  return figures;
}

// ---------------------------------------------------------------- 3. extraction

struct ExtractFigures {
  // The cp fields are the floors: the time one cp command takes for files of the same names and
  // contents.
  double hobetaMs = 0, rawMs = 0, cpHobetaMs = 0, cpRawMs = 0;
  std::size_t hobetaBytes = 0, rawBytes = 0;
  long peakKib = -1;  // after browsing and both extractions
  int runs = 0;
  int failures = 0;
  std::string firstWrong;
};

std::map<std::string, std::vector<uint8_t>> DirectoryFiles(const std::string& directory) {
  std::map<std::string, std::vector<uint8_t>> files;
  DIR* dir = opendir(directory.c_str());
  // An unreadable directory gives an empty map, which CompareExtraction then reports as a missing
  // file.
  if (dir == nullptr) return files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    files[name] = diskbuilder::ReadFileBytes(directory + "/" + name);
  }
  closedir(dir);
  return files;
}

// Returns an empty string when the directory holds exactly the expected files, or else the first
// thing found wrong. The names in raw and hobeta must not overlap: a name in both would be one
// file on disk but count as two in expected.
std::string CompareExtraction(const std::string& directory, const std::vector<ExpectedFile>& raw,
                              const std::vector<ExpectedFile>& hobeta) {
  std::map<std::string, std::vector<uint8_t>> found = DirectoryFiles(directory);
  // The image lies in the same directory as the files extracted from it and would otherwise count
  // as one file too many.
  found.erase(imageName);
  std::size_t expected = raw.size() + hobeta.size();
  for (const std::vector<ExpectedFile>* files : {&raw, &hobeta}) {
    for (const ExpectedFile& file : *files) {
      auto it = found.find(file.name);
      if (it == found.end()) return "missing " + file.name;
      if (it->second != file.bytes) return "wrong bytes in " + file.name;
    }
  }
  // All the expected files have been found by now, so a higher count means something extra was
  // left behind: with 256 due, one stray file gives "257 files where 256 were due".
  if (found.size() != expected)
    return std::to_string(found.size()) + " files where " + std::to_string(expected) + " were due";
  return "";
}

// Writes the expected files to a fresh directory for TimeCp to copy, and adds their full paths to
// the end of paths in the order of files.
std::string WriteSources(const std::vector<ExpectedFile>& files, std::vector<std::string>& paths) {
  std::string directory = testsupport::MakeTempDir();
  for (const ExpectedFile& file : files) {
    paths.push_back(directory + "/" + file.name);
    diskbuilder::WriteFileBytes(paths.back(), file.bytes);
  }
  return directory;
}

// cp, as one command for all the files, into a fresh directory; milliseconds.
double TimeCp(const std::vector<std::string>& sources) {
  std::string target = testsupport::MakeTempDir();
  std::vector<std::string> arguments = {"cp"};
  arguments.insert(arguments.end(), sources.begin(), sources.end());
  // With several sources cp takes its last word as the directory to copy into, so target has to
  // come after them.
  arguments.push_back(target);
  // The same start the timed extractions get: pending writes are flushed first and not paid for
  // inside the measured time.
  sync();
  return TimeProgram(arguments).MsWhenOk();
}

// Each run starts a new session on a fresh copy of the image, marks all the files and extracts
// them as Hobeta, marks them again and extracts them raw, then compares the results with the
// expected bytes. Only a run that passes is followed by the two cp floors and adds to the medians.
ExtractFigures MeasureExtraction(const diskbuilder::Disk& disk, int runs) {
  ExtractFigures figures;
  figures.runs = runs;
  std::vector<uint8_t> image = diskbuilder::TrdBytes(disk);
  std::vector<ExpectedFile> raw = ExpectedExtraction(disk, false);
  std::vector<ExpectedFile> hobeta = ExpectedExtraction(disk, true);
  for (const ExpectedFile& file : raw) figures.rawBytes += file.bytes.size();
  for (const ExpectedFile& file : hobeta) figures.hobetaBytes += file.bytes.size();
  std::vector<std::string> rawSources, hobetaSources;
  WriteSources(raw, rawSources);
  WriteSources(hobeta, hobetaSources);
  std::string all = std::to_string(fullDiskFiles);
  std::vector<double> hobetaMs, rawMs, cpHobetaMs, cpRawMs, peak;
  for (int run = 0; run < runs; ++run) {
    e2e::StartOptions options;
    options.program = program;
    e2e::Session session;
    std::string directory = e2e::StartOnImage(session, image, imageName, options);
    bool fine = e2e::WaitForScreenText(session, "Status Line Initialized.", 5000);
    e2e::Type(session, e2e::keys::plus);
    // Once fine is false the remaining waits are skipped, but the keys are still typed, Alt+X
    // among them, so a failed run moves on to its end without sitting through each timeout.
    fine = fine && e2e::WaitForScreenText(session, all + " file(s) marked", 3000) && e2e::Pump(session, 30, 1000);
    // Each timed step starts with nothing left to write back from the steps before.
    sync();
    Clock::time_point start = Clock::now();
    e2e::Type(session, e2e::keys::f4);
    fine = fine && e2e::WaitForScreenText(session, all + " hobeta files extracted.", 60000);
    double hobetaTime = Milliseconds(Clock::now() - start);
    // Marking for the second extraction lies outside both timed spans: hobetaTime has been taken
    // already, and start is set anew only after the sync.
    e2e::Type(session, e2e::keys::plus);
    fine = fine && e2e::Pump(session, 100, 3000);
    sync();
    start = Clock::now();
    e2e::Type(session, e2e::keys::altF4);
    // The summary of the Hobeta step, if still on screen, cannot satisfy this wait: "128 hobeta
    // files extracted." does not contain "128 files extracted."
    fine = fine && e2e::WaitForScreenText(session, all + " files extracted.", 60000);
    double rawTime = Milliseconds(Clock::now() - start);
    // Has to be read before Alt+X, while the process still exists. Being a peak, it covers both
    // extractions.
    long peakKib = PeakResidentKib(session.program);
    e2e::Type(session, e2e::keys::altX);
    e2e::ExitStatus status = e2e::WaitForExit(session, 5000);
    fine = fine && status.ended && status.code == 0;
    // When a step did not get through, the screen takes the place of the comparison and shows how
    // far the program came.
    std::string wrong = fine ? CompareExtraction(directory, raw, hobeta) : e2e::ScreenDump(session);
    if (!wrong.empty()) {
      ++figures.failures;
      if (figures.firstWrong.empty()) figures.firstWrong = wrong;
      // Skipping the cp runs as well keeps the lists the same length, one entry in each for a good
      // run.
      continue;
    }
    hobetaMs.push_back(hobetaTime);
    rawMs.push_back(rawTime);
    peak.push_back(static_cast<double>(peakKib));
    cpHobetaMs.push_back(TimeCp(hobetaSources));
    cpRawMs.push_back(TimeCp(rawSources));
  }
  figures.hobetaMs = Median(hobetaMs);
  figures.rawMs = Median(rawMs);
  figures.cpHobetaMs = Median(cpHobetaMs);
  figures.cpRawMs = Median(cpRawMs);
  figures.peakKib = static_cast<long>(Median(peak));
  return figures;
}

// ---------------------------------------------------------------- 4. allocations

struct CountFigures {
  // True only when both reports could be read with something in them; PrintTable shows the
  // counters only then.
  bool reported = false;
  bool screensRight = true;
  // Both are read while the counting copy is running. Their difference leaves out what start-up
  // did, and the second comes before Alt+X, so the work of exiting is not counted.
  Report atStart, atEnd;
  int keys = 0;
};

// The counting copy through the browse script and both extractions of the visible list.
CountFigures CountAllocations(const std::vector<uint8_t>& image, const std::vector<ScriptKey>& script,
                              const std::vector<e2e::Video>& videos, int listed) {
  CountFigures figures;
  std::string reportPath = testsupport::MakeTempDir() + "/report";
  e2e::StartOptions options;
  options.program = BENCH_COUNTING_BINARY;
  options.environment = {"TROVIK_BENCH_REPORT=" + reportPath};
  e2e::Session session;
  e2e::StartOnImage(session, image, imageName, options);
  figures.screensRight = e2e::WaitForVideo(session, videos[0], 5000);
  e2e::Pump(session, 100, 2000);
  figures.atStart = ReadReport(reportPath);
  for (std::size_t k = 0; k < script.size(); ++k) {
    e2e::Type(session, script[k].typed);
    // The wait stands on the left of && on purpose. The other way round, one wrong screen would
    // skip all later waits and the keys would run into each other.
    figures.screensRight = e2e::WaitForVideo(session, videos[k + 1], 3000) && figures.screensRight;
    ++figures.keys;
  }
  // The browse image has deleted files that are out of the list here, so the messages carry the
  // listed number and not that of the whole disk, as they do in MeasureExtraction.
  std::string count = std::to_string(listed);
  e2e::Type(session, e2e::keys::plus);
  bool fine = e2e::WaitForScreenText(session, count + " file(s) marked", 3000) && e2e::Pump(session, 30, 1000);
  e2e::Type(session, e2e::keys::f4);
  fine = fine && e2e::WaitForScreenText(session, count + " hobeta files extracted.", 60000);
  e2e::Type(session, e2e::keys::plus);
  fine = fine && e2e::Pump(session, 100, 3000);
  e2e::Type(session, e2e::keys::altF4);
  fine = fine && e2e::WaitForScreenText(session, count + " files extracted.", 60000);
  // The two grey + keys, F4 and Alt+F4. PrintTable takes the same 4 off again to name the length
  // of the script, so the two places must change together.
  figures.keys += 4;
  e2e::Pump(session, 100, 2000);
  figures.atEnd = ReadReport(reportPath);
  figures.screensRight = figures.screensRight && fine;
  figures.reported = !figures.atStart.empty() && !figures.atEnd.empty();
  e2e::Type(session, e2e::keys::altX);
  e2e::WaitForExit(session, 5000);
  return figures;
}

// ---------------------------------------------------------------- the table

std::string Label(const std::string& text, std::size_t index, const std::string& name) {
  // The index counts from 0 and the label from 1: index 4 with "Down" gives "median key (#5
  // Down)", the number --per-key prints for it.
  return text + " (#" + std::to_string(index + 1) + " " + name + ")";
}

void PrintRow(const std::string& label, std::size_t measured, std::size_t floor, const std::string& last = "") {
  std::printf("   %-36s %9zu %9zu %7s   %s\n", label.c_str(), measured, floor,
              Ratio(static_cast<double>(measured), static_cast<double>(floor)).c_str(), last.c_str());
}

// There are two kinds of median here: median is the index of one real key, shown with its own
// floor, while medianMeasured and medianFloor are each taken alone and may come from different
// keys.
struct KeySummary {
  std::size_t median = 0, worst = 0, largest = 0;  // indices into the keys
  std::size_t totalMeasured = 0, totalFloor = 0;
  double medianMeasured = 0, medianFloor = 0;
  int within = 0, right = 0;
};

// Needs at least one key, since the median is looked up without a test for an empty list;
// BrowseScript gives nine or more.
KeySummary Summarise(const ByteFigures& bytes) {
  KeySummary summary;
  std::vector<double> measured, floors;
  double worstRatio = -1;
  for (std::size_t k = 0; k < bytes.keys.size(); ++k) {
    const KeyBytes& key = bytes.keys[k];
    measured.push_back(static_cast<double>(key.measured));
    floors.push_back(static_cast<double>(key.floor));
    summary.totalMeasured += key.measured;
    summary.totalFloor += key.floor;
    // A key that should cost nothing but sent bytes gets 1e9 and so ranks above real ratios; one
    // that rightly sent nothing counts as 1.
    double ratio = key.floor > 0 ? static_cast<double>(key.measured) / static_cast<double>(key.floor)
                                 : (key.measured > 0 ? 1e9 : 1);
    // Strictly greater, so the first of several equal ratios is kept; starting from -1 lets the
    // first key in.
    if (ratio > worstRatio) {
      worstRatio = ratio;
      summary.worst = k;
    }
    if (key.measured > bytes.keys[summary.largest].measured) summary.largest = k;
    // The limit itself still counts: 150 bytes against a floor of 120 is 1.25.
    summary.within += ratio <= 1.25 ? 1 : 0;
    summary.right += key.screenRight ? 1 : 0;
  }
  // The median key: the one whose byte count is the median, shown with its own floor.
  std::vector<std::size_t> order(bytes.keys.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bytes.keys[a].measured < bytes.keys[b].measured; });
  // For 128 keys this is place 64 of the sorted order, counted from 0, a single key that can be
  // named; Median averages places 63 and 64 instead. The stable sort keeps equal keys in the order
  // they were typed.
  summary.median = order[order.size() / 2];
  summary.medianMeasured = Median(measured);
  summary.medianFloor = Median(floors);
  return summary;
}

// full adds the two detail rows, which main's table asks for with 16 colours only. The cost of a
// full redraw stands at the end of the single-frame rows as a second yardstick; the sum over all
// keys has none.
void PrintBytes(const ByteFigures& bytes, bool full) {
  KeySummary summary = Summarise(bytes);
  std::string redraw = std::to_string(bytes.fullRedraw);
  PrintRow("first full frame", bytes.firstFrame, bytes.firstFrameFloor, redraw);
  if (full) std::printf("   %-36s %9zu\n", "  before it: banner, taking over", bytes.beforeFrame);
  const KeyBytes& median = bytes.keys[summary.median];
  PrintRow(Label("median key", summary.median, median.name), median.measured, median.floor, redraw);
  if (full) {
    std::printf("   %-36s %9.0f %9.0f %7s\n", "  medians of all keys", summary.medianMeasured, summary.medianFloor,
                Ratio(summary.medianMeasured, summary.medianFloor).c_str());
  }
  const KeyBytes& worst = bytes.keys[summary.worst];
  PrintRow(Label("worst key by ratio", summary.worst, worst.name), worst.measured, worst.floor, redraw);
  const KeyBytes& largest = bytes.keys[summary.largest];
  PrintRow(Label("largest key", summary.largest, largest.name), largest.measured, largest.floor, redraw);
  PrintRow("all keys together", summary.totalMeasured, summary.totalFloor);
  std::printf("   keys within 1.25x of their floor: %d of %zu; screens equal to the video buffer: %d of %zu%s\n",
              summary.within, bytes.keys.size(), summary.right, bytes.keys.size(),
              bytes.firstFrameRight ? "" : "; FIRST FRAME WRONG");
  if (!bytes.firstWrong.empty()) std::printf("   first wrong screen, %s", bytes.firstWrong.c_str());
}

void PrintPerKey(const ByteFigures& bytes) {
  std::printf("\n   per key: number name measured/floor\n  ");
  for (std::size_t k = 0; k < bytes.keys.size(); ++k) {
    // An entry reads like 1:Down:150/120, and the line is broken after each sixth key, where k is
    // 5, 11 and so on.
    std::printf(" %zu:%s:%zu/%zu%s", k + 1, bytes.keys[k].name.c_str(), bytes.keys[k].measured, bytes.keys[k].floor,
                k % 6 == 5 ? "\n  " : "");
  }
  std::printf("\n");
}

// A counter the report does not name reads as 0, so the table can be printed from a report that
// lacks some of them.
unsigned long At(const Report& report, const char* name) {
  auto it = report.find(name);
  return it == report.end() ? 0UL : it->second;
}

// Prints sections 1 to 5 from finished figures and measures nothing itself. Besides the table it
// hands two figures to AddFigure, the time to the first frame and the peak memory there.
void PrintTable(const ByteFigures& bytes, const ByteFigures& trueColourBytes, const TimeFigures& times,
                const ExtractFigures& extraction, const CountFigures& counts, const DecoderSpeed& decoder, int listed,
                bool perKey) {
  std::printf("Trovik benchmarks: %s, 80x25, TERM=xterm-256color\n\n", program.c_str());
  std::printf("1. Bytes to the terminal: browse of a full 128-entry catalog (%d listed, 8 deleted), %zu keys\n", listed,
              bytes.keys.size());
  std::printf("   %-36s %9s %9s %7s   %s\n", "16 colours (no COLORTERM)", "measured", "floor", "ratio", "full redraw");
  PrintBytes(bytes, true);
  if (perKey) PrintPerKey(bytes);
  std::printf("   %-36s %9s %9s %7s   %s\n", "24-bit colours (COLORTERM=truecolor)", "", "", "", "");
  PrintBytes(trueColourBytes, false);
  std::printf(
      "   floor: UTF-8 glyphs of the changed cells, one shortest cursor move per run of adjacent\n"
      "   changed cells, one shortest SGR per colour change, cursor shown/hidden/placed as asked\n");

  // The text built for failed runs is a temporary that lives until the end of the whole printf
  // call, so its c_str() is still valid when it is printed.
  std::printf("\n2. Start and exit: median of %d runs each in a bare pseudo-terminal%s\n", times.runs,
              times.failures > 0 ? (", " + std::to_string(times.failures) + " RUNS FAILED").c_str() : "");
  std::printf("   %-36s %9s %9s %7s\n", "", "trovik", "floor", "ratio");
  std::printf("   %-36s %7.2fms %7.2fms %7s\n", "start to first complete frame", times.programFrameMs,
              times.writerFrameMs, Ratio(times.programFrameMs, times.writerFrameMs).c_str());
  std::printf("   %-36s %7.2fms %7.2fms %7s\n", "Alt+X to the end of the process", times.programExitMs,
              times.writerExitMs, Ratio(times.programExitMs, times.writerExitMs).c_str());
  std::printf("   %-36s %7.2fms %7.2fms %7s\n", "start to exit, Alt+X at the frame", times.programTotalMs,
              times.writerTotalMs, Ratio(times.programTotalMs, times.writerTotalMs).c_str());
  std::printf(
      "   floor: a program that takes the terminal raw, writes the same %zu bytes (banner, take-over,\n"
      "   frame) in one write, reads a key, writes the same %zu exit bytes and ends\n",
      bytes.startBytes.size(), bytes.exitBytes.size());
  std::printf("   exit status after Alt+X: %d\n", bytes.exitCode);
  bench::AddFigure("the viewer, start to first frame", times.programFrameMs, times.writerFrameMs, "ms", "<= 1.3x");
  std::printf("   shared objects mapped: trovik: %s\n", times.programLibraries.c_str());
  std::printf("                          floor:  %s\n", times.writerLibraries.c_str());

  std::printf("\n3. Extraction of a full disk, 128 files, %d sectors: median of %d runs%s\n", fullDiskSectors,
              extraction.runs,
              extraction.failures > 0 ? (", " + std::to_string(extraction.failures) + " RUNS FAILED").c_str() : "");
  std::printf("   %-36s %9s %9s %7s\n", "", "trovik", "cp", "ratio");
  std::printf("   %-36s %7.2fms %7.2fms %7s\n",
              ("Hobeta, " + std::to_string(extraction.hobetaBytes) + " bytes").c_str(), extraction.hobetaMs,
              extraction.cpHobetaMs, Ratio(extraction.hobetaMs, extraction.cpHobetaMs).c_str());
  std::printf("   %-36s %7.2fms %7.2fms %7s\n", ("raw, " + std::to_string(extraction.rawBytes) + " bytes").c_str(),
              extraction.rawMs, extraction.cpRawMs, Ratio(extraction.rawMs, extraction.cpRawMs).c_str());
  if (counts.reported && At(counts.atEnd, "fsyncs") > 0) {
    unsigned long fsyncs = At(counts.atEnd, "fsyncs");
    // Dividing by 2e6 does two things: nanoseconds to milliseconds, and the total over the two
    // extraction requests to one of them. 300,000,000 ns prints as 150.0ms.
    std::printf("   of it in fsync (counting copy, 2 requests of %d files): %lu calls, %.1fms a request\n", listed,
                fsyncs, static_cast<double>(At(counts.atEnd, "fsyncNs")) / 2e6);
  }
  std::printf(
      "   trovik: F4 or Alt+F4 typed to the summary line on screen; cp: one cp command copying the\n"
      "   same bytes in as many files into an empty directory, spawn to exit; the files trovik wrote\n"
      "   are checked against the image bytes\n");
  if (!extraction.firstWrong.empty()) std::printf("   first wrong run: %s\n", extraction.firstWrong.c_str());

  std::printf("\n4. Memory\n");
  std::printf("   %-36s %9s %9s %7s\n", "", "trovik", "floor", "ratio");
  // The summary is in MB, so the KiB are divided by 1024: 3584 KiB becomes 3.5. The floor of 0
  // says that this row has no figure to divide by; its goal is in words.
  bench::AddFigure("the viewer, peak resident at the first frame", static_cast<double>(times.programPeakKib) / 1024, 0,
                   "MB", "C++ floor + 0.5 MB");
  std::printf("   %-36s %6ldKiB %6ldKiB %7s\n", "peak resident, at the first frame", times.programPeakKib,
              times.writerPeakKib,
              Ratio(static_cast<double>(times.programPeakKib), static_cast<double>(times.writerPeakKib)).c_str());
  // The floor program does not extract anything, so its peak at the first frame serves as the
  // floor here too.
  std::printf("   %-36s %6ldKiB %6ldKiB %7s\n", "peak resident, after extracting all", extraction.peakKib,
              times.writerPeakKib,
              Ratio(static_cast<double>(extraction.peakKib), static_cast<double>(times.writerPeakKib)).c_str());
  if (counts.reported) {
    std::printf("   %-36s %9lu %9d\n", "heap allocations after start-up", At(counts.atEnd, "allocationsAfter"), 0);
    std::printf("   %-36s %9lu %9d\n", "  their bytes", At(counts.atEnd, "bytesAfter"), 0);
    std::printf("   %-36s %9lu %9s   %lu bytes\n", "heap allocations in start-up",
                At(counts.atEnd, "startupAllocations"), "", At(counts.atEnd, "startupBytes"));
    // Only what happened between the two reports. The values are unsigned, so this relies on
    // counters that do not go down.
    unsigned long waits = At(counts.atEnd, "keyWaits") - At(counts.atStart, "keyWaits");
    unsigned long writes = At(counts.atEnd, "terminalWrites") - At(counts.atStart, "terminalWrites");
    std::printf("   %-36s %9lu %9lu\n", "terminal writes / key waits", writes, waits);
    std::printf("   %-36s %9lu %9lu\n", "file writes / reads", At(counts.atEnd, "fileWrites"),
                At(counts.atEnd, "reads"));
    std::printf(
        "   counted in trovik-counting (bench/alloccount.cpp) through the %d keys of table 1, grey +, F4,\n"
        "   grey +, Alt+F4 (%d files each)%s; floor: the bare program of table 2\n",
        counts.keys - 4, listed, counts.screensRight ? "" : "; SCREENS DIFFERED");
  } else {
    std::printf("   heap allocations: the counting copy wrote no report\n");
  }

  std::printf("\n5. Key decoder: %zu keys in %zu bytes of recorded input\n", decoder.keys, decoder.inputBytes);
  std::printf("   %-36s %9s %9s %7s\n", "", "keys/s", "floor", "ratio");
  // The operands are the other way round from the rows above because more keys a second is better:
  // a floor of 3e8 against 1e8 gives "3.00x", so a higher ratio still means slower.
  std::printf("   %-36s %9.3g %9.3g %7s\n", "reads of 128 bytes (as the program)", decoder.keysPerSecond,
              decoder.floorKeysPerSecond, Ratio(decoder.floorKeysPerSecond, decoder.keysPerSecond).c_str());
  std::printf("   %-36s %9.3g %9.3g %7s\n", "reads of 1024 bytes", decoder.keysPerSecondLargeReads,
              decoder.floorKeysPerSecond, Ratio(decoder.floorKeysPerSecond, decoder.keysPerSecondLargeReads).c_str());
  std::printf("   floor: a bare split of the same bytes into keys, no look-up (ratio: floor / decoder)\n");
  for (int large = 0; large < 2; ++large) {
    std::size_t decoded = large ? decoder.keysDecodedLargeReads : decoder.keysDecoded;
    std::size_t cuts = large ? decoder.escEscCutsLargeReads : decoder.escEscCuts;
    // The note is printed only for a read size whose count differs from the number of keys in the
    // input.
    if (decoded == decoder.keys) continue;
    std::printf(
        "   reads of %d bytes: %zu keys decoded where the input holds %zu; %zu urxvt Alt keys\n"
        "   (Esc Esc, then CSI or SS3) were cut by a read right after their Esc Esc\n",
        large ? 1024 : 128, decoded, decoder.keys, cuts);
  }
  if (!decoder.skippedForms.empty()) std::printf("   left out, no single key: %s\n", decoder.skippedForms.c_str());
}

const char* TextOption(int argumentCount, char** arguments, const char* name) {
  // Stopping one short of the end means there is a word after each name tried, so an option given
  // last, without its value, counts as not given. The first match wins.
  for (int i = 1; i + 1 < argumentCount; ++i) {
    if (std::strcmp(arguments[i], name) == 0) return arguments[i + 1];
  }
  return nullptr;
}

// The screens the program should show after each prefix of the script, made
// in this process; the start-up's banner goes to /dev/null meanwhile.
std::vector<e2e::Video> ExpectedScreens(const std::vector<uint8_t>& image, const std::vector<ScriptKey>& script) {
  // Text still waiting in the buffer would otherwise be written after the switch and end up in
  // /dev/null.
  std::fflush(stdout);
  // Keeps the real standard output open under another number, so that it can be put back once the
  // screens are made.
  int standardOutput = dup(STDOUT_FILENO);
  int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDOUT_FILENO);
  close(nowhere);
  std::vector<e2e::Video> videos;
  std::vector<uint16_t> keyCodes;
  // No keys yet: this is the first frame, videos[0] for the functions that compare against it.
  videos.push_back(e2e::ExpectedVideo(image, imageName, keyCodes));
  for (const ScriptKey& key : script) {
    keyCodes.push_back(key.keyCode);
    // Each screen is asked for with the whole list of keys so far, not as a step from the last
    // one. For 128 keys that makes 129 screens and 1 + 2 + ... + 128 = 8256 keys in the lists,
    // which is why main announces this step.
    videos.push_back(e2e::ExpectedVideo(image, imageName, keyCodes));
  }
  dup2(standardOutput, STDOUT_FILENO);
  close(standardOutput);
  return videos;
}

int Option(int argumentCount, char** arguments, const char* name, int fallback) {
  for (int i = 1; i + 1 < argumentCount; ++i) {
    // At least 1, so that the loops run: "--runs 0" gives 1, and so does a word that is no number,
    // which atoi reads as 0.
    if (std::strcmp(arguments[i], name) == 0) return std::max(1, std::atoi(arguments[i + 1]));
  }
  return fallback;
}

}  // namespace

}  // namespace bench

int main(int argumentCount, char** arguments) {
  using namespace bench;
  int runs = Option(argumentCount, arguments, "--runs", 21);
  int extractRuns = Option(argumentCount, arguments, "--extract-runs", 7);
  // Set before anything is measured, because the measuring functions read program when they start
  // a session.
  if (const char* other = TextOption(argumentCount, arguments, "--program")) program = other;
  // Line by line even into a file or pipe, so finished lines are not held back in the buffer.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Taken only when these are the sole arguments; with more words the benchmarks run as usual.
  if (argumentCount == 3 && std::strcmp(arguments[1], "--write-images") == 0) {
    diskbuilder::WriteFileBytes(std::string(arguments[2]) + "/FULL.TRD", diskbuilder::TrdBytes(FullDisk()));
    diskbuilder::WriteFileBytes(std::string(arguments[2]) + "/DELETED.TRD",
                                diskbuilder::TrdBytes(FullDiskWithDeleted()));
    return 0;
  }

  diskbuilder::Disk browseDisk = FullDiskWithDeleted();
  std::vector<uint8_t> browseImage = diskbuilder::TrdBytes(browseDisk);
  // 128 files with 8 of them deleted leave 120 in the list, which sets the number of Down keys and
  // the counts CountAllocations waits for.
  int listed = fullDiskFiles - static_cast<int>(browseDisk.info.deletedCount);
  std::vector<ScriptKey> script = BrowseScript(listed);
  std::fprintf(stderr, "trovikbench: the screens of %zu keys, in process...\n", script.size());
  std::vector<e2e::Video> videos = ExpectedScreens(browseImage, script);

  std::fprintf(stderr, "trovikbench: bytes per key...\n");
  // The 16-colour figures must come before MeasureTimes, which replays their bytes; the 24-bit
  // ones go only into the table.
  ByteFigures bytes = MeasureBytes(browseImage, script, videos, ColourForm::ansi16);
  ByteFigures trueColourBytes = MeasureBytes(browseImage, script, videos, ColourForm::trueColour);
  // The floor program is given these bytes as command line arguments, and an argument ends at its
  // first NUL, so the rest would be lost and the floor would be too low.
  if (bytes.startBytes.find('\0') != std::string::npos || bytes.exitBytes.find('\0') != std::string::npos) {
    std::fprintf(stderr, "trovikbench: the program wrote a NUL byte; the floor program cannot repeat it\n");
    return 1;
  }
  std::fprintf(stderr, "trovikbench: start and exit times...\n");
  TimeFigures times = MeasureTimes(WriteImageDir(browseImage), bytes, runs);
  std::fprintf(stderr, "trovikbench: extraction...\n");
  ExtractFigures extraction = MeasureExtraction(FullDisk(), extractRuns);
  std::fprintf(stderr, "trovikbench: allocations...\n");
  CountFigures counts = CountAllocations(browseImage, script, videos, listed);
  std::fprintf(stderr, "trovikbench: key decoder...\n");
  std::string typed;
  // The decoder is measured on the keys of the same script, joined into one stream without gaps.
  for (const ScriptKey& key : script) typed += key.typed;
  DecoderSpeed decoder = MeasureDecoder(typed);
  bool perKey = false;
  // A switch without a value, so it is looked for among all the words, the last one included,
  // where Option and TextOption stop one short.
  for (int i = 1; i < argumentCount; ++i) perKey = perKey || std::strcmp(arguments[i], "--per-key") == 0;
  std::fprintf(stderr, "trovikbench: the file view...\n");
  // Last of the measurements; printing begins only when they are all done, so output to the
  // terminal does not disturb them.
  ViewFigures view = MeasureFileView(program, BENCH_COUNTING_BINARY, runs);
  PrintTable(bytes, trueColourBytes, times, extraction, counts, decoder, listed, perKey);
  PrintFileView(view);
  return 0;
}
