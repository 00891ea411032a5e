/*
 * Runs a job over many images and keeps a counter line on the terminal that does not mix with the
 * results. The drawing functions take the time as an argument and touch no stream; the loop in
 * ReportEach reads the clock, writes, and records in Progress whether a line is standing. Such a
 * line is erased before other text reaches the terminal.
 */
#include "cli/progress.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {
constexpr auto quietStart = std::chrono::seconds(1);
constexpr auto redrawEvery = std::chrono::milliseconds(100);
}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, double seconds) {
  char text[96];
  // The rate is the average since the start, not the current speed: 1200 images in 0.5 seconds
  // give 2400. At zero seconds it is 0, which avoids a division by zero.
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::snprintf(text, sizeof text, "trovik: %zu of %zu images, %.0f a second", done, total, rate);
  return text;
}

Progress StartProgress(bool terminal, std::size_t total, ProgressClock::time_point now) {
  Progress progress;
  progress.terminal = terminal;
  progress.total = total;
  progress.started = now;
  progress.lastShown = now;
  return progress;
}

bool ProgressDue(const Progress& progress, ProgressClock::time_point now) {
  if (!progress.terminal || now - progress.started < quietStart) return false;
  // A line that was erased is due again at once; the 100 ms apply only while one stands. So
  // frequent messages do not keep the counter off the screen.
  return !progress.showing || now - progress.lastShown >= redrawEvery;
}

std::string ProgressDrawing(const Progress& progress, std::size_t done, ProgressClock::time_point now) {
  double seconds = std::chrono::duration<double>(now - progress.started).count();
  return "\r" + ProgressText(done, progress.total, seconds) + "\x1b[K";
}

void ReportEach(const std::vector<std::string>& paths, const std::function<ImageReport(const std::string&)>& work,
                Output& out) {
  bool outOnTerminal = isatty(STDOUT_FILENO) == 1;
  Progress progress = StartProgress(isatty(STDERR_FILENO) == 1, paths.size(), ProgressClock::now());
  // Output notices a failure only when it flushes, so some more images may be worked on before the
  // loop stops.
  for (std::size_t i = 0; i < paths.size() && out.Error() == 0; ++i) {
    ImageReport report = work(paths[i]);
    if (progress.showing && (!report.err.empty() || (outOnTerminal && !report.out.empty()))) {
      Complain(progressErasing);
      progress.showing = false;
    }
    out.Add(report.out);
    if (!report.err.empty()) {
      // What went before on standard output stays before the message.
      if (outOnTerminal) out.Flush();
      Complain(report.err);
    }
    ProgressClock::time_point now = ProgressClock::now();
    if (ProgressDue(progress, now)) {
      // Text held for standard output has to come out before the counter is drawn, or a later
      // flush would land on the counter's line.
      if (outOnTerminal) out.Flush();
      Complain(ProgressDrawing(progress, i + 1, now));
      progress.showing = true;
      progress.lastShown = now;
    }
  }
  if (progress.showing) Complain(progressErasing);
}

}  // namespace cli
