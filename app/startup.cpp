/*
 * Takes the viewer from its arguments to the end of the process. MainSequence runs Initialise,
 * which resets the shared browser and screen state, checks the arguments, loads the image and
 * draws the screen. It then runs either the wait for an empty disk or CommandLoop, and ends
 * through NormalExit with status 0. A missing argument or a wrong file leaves early through
 * UsageExit with status 1, so the drawing and key handling run only once an image is loaded.
 */
#include "app/startup.h"

#include <cstdio>
#include <utility>

#include "app/commandloop.h"
#include "browser/loadeddisk.h"
#include "browser/visiblelist.h"
#include "archive/sources.h"
#include "image/open.h"
#include "image/records.h"
#include "platform/keycodes.h"
#include "platform/printable.h"
#include "platform/runtime.h"
#include "browser/rows.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/message.h"

namespace app {

namespace {
constexpr const char* creditLine = "TR-DOS disk image viewer and extractor, by the Trovik team";
}

void ShowBanner(int argumentCount, char** arguments) {
  screen::WriteLine("");
  screen::WriteLine("Trovik v0.03beta");
  screen::WriteLine(creditLine);
  // Must come before arguments[1] is read: the count includes the program name, so 1 means no
  // image was given.
  if (argumentCount < 2) UsageExit();
  std::string_view first = arguments[1];
  if (first == "/?" || first == "?") UsageExit();
  if (argumentCount > 2) ReportIgnoredArguments(argumentCount, arguments);
}

void ReportIgnoredArguments(int argumentCount, char** arguments) {
  std::fputs("trovik: the viewer opens one image; ignored:", stderr);
  // Index 0 is the program and 1 the image, so an argumentCount of 4 reports arguments[2] and
  // arguments[3].
  for (int i = 2; i < argumentCount; ++i) {
    std::fputs(" '", stderr);
    platform::PutTerminalSafe(stderr, arguments[i]);
    std::fputc('\'', stderr);
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void UsageExit() {
  screen::WriteLine("");
  screen::WriteLine("Usage: trovik.exe [trd or fdi file] ");
  // The commands and the keys are told by --help.
  screen::WriteLine("Try 'trovik --help' for more information.");
  screen::RestoreScreenModes();
  platform::ExitProgram(1);
}

void FatalError(std::string_view message) { FatalErrorOn(message, "", ""); }

void FatalErrorOn(std::string_view message, std::string_view path, std::string_view reason) {
  screen::WriteLine("");
  // The error goes where a script looks for it; the banner and the usage
  // line stay on standard output. Written in pieces: an exit trapped by a
  // test jumps past every destructor.
  std::fputs("ERROR: ", stderr);
  // Written by length, since a string_view need not end in a null byte.
  std::fwrite(message.data(), 1, message.size(), stderr);
  platform::PutTerminalSafe(stderr, path);
  if (!reason.empty()) {
    std::fputs(": ", stderr);
    std::fwrite(reason.data(), 1, reason.size(), stderr);
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
  UsageExit();
}

namespace {

// What went wrong, kept beyond the life of the value that said it.
screen::Text failureDetail;

[[noreturn]] void LoadFailure(image::Problem what, int errnoValue) {
  std::string_view detail = screen::View(failureDetail);
  switch (what) {
    case image::Problem::UnknownExtension: FatalError("Wrong file!");
    case image::Problem::ContentMismatch: FatalErrorOn("Wrong file! ", browser::typedPath, detail);
    case image::Problem::CannotOpen: FatalErrorOn("Can't open file ", browser::typedPath, detail);
    case image::Problem::ReadFailed: platform::RunTimeErrorOn(errnoValue, "reading", browser::typedPath);
    case image::Problem::DiskInfoCut:
    case image::Problem::HeaderCut: platform::RunTimeErrorOn(platform::errorShortRead, "reading", browser::typedPath);
    case image::Problem::None:
    case image::Problem::CatalogCut:
    case image::Problem::Malformed:
    case image::Problem::NotTrdos:
    case image::Problem::Refused: break;
  }
  // Reached by the kinds that break above: Malformed for a.zip with the detail "bad" gives "ERROR:
  // Can't read file a.zip: bad".
  FatalErrorOn("Can't read file ", browser::typedPath, detail);
}

}  // namespace

void LoadImage() {
  image::Problem what = image::Problem::None;
  int errnoValue = 0;
  {
    // A plain file is read as its extension says; an archive holding one
    // image, or ARCHIVE//MEMBER, gives that image.
    image::Opened opened = archives::OneImage(browser::typedPath, image::Reading::Whole, false).opened;
    if (opened.Ok()) {
      browser::TakeDisk(std::move(opened.disk));
      return;
    }
    // Copied out while opened is alive. LoadFailure never returns, so it is called after the
    // block, once the destructor of opened has run.
    what = opened.error.what;
    errnoValue = opened.error.errnoValue;
    screen::SetText(failureDetail, opened.error.detail);
  }
  LoadFailure(what, errnoValue);
}

void Initialise(int argumentCount, char** arguments) {
  browser::showDeleted = 0;
  browser::topOffset = 0;
  browser::allFilesErrorShown = 0;
  browser::cursorRow = 1;
  browser::pageRows = browser::windowRows;
  browser::markedCount = 0;
  screen::messageColumn = 3;
  screen::messageRow = 20;
  ShowBanner(argumentCount, arguments);
  browser::SetImageArgument(arguments[1]);
  LoadImage();
  // LoadImage returns only on success, so a load failure prints its message before any frame is
  // drawn.
  screen::DrawScreenFrame();
  screen::ShowMessage("Status Line Initialized.");
  browser::ShowDiskInfo();
  browser::RebuildVisibleList();
}

void EmptyDiskWait() {
  browser::PaintRows();
  screen::ShowMessage("Disk is empty. Nothing to do...");
  do {
    screen::ReadCommandKey();
  } while (!platform::IsQuitKey(screen::lastKey));
}

void NormalExit() {
  screen::ClearScreen();
  screen::RestoreScreenModes();
  platform::ExitProgram(0);
}

void MainSequence(int argumentCount, char** arguments) {
  Initialise(argumentCount, arguments);
  // Both counts must be zero: a disk with no files but 3 deleted ones still gets CommandLoop,
  // where Alt+D calls ToggleDeleted.
  if (browser::diskInfo.fileCount == 0 && browser::diskInfo.deletedCount == 0) {
    EmptyDiskWait();
  } else {
    CommandLoop();
  }
  NormalExit();
}

}  // namespace app
