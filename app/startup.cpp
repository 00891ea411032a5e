#include "app/startup.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/commandloop.h"
#include "browser/loadeddisk.h"
#include "browser/visiblelist.h"
#include "image/open.h"
#include "image/records.h"
#include "platform/keycodes.h"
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
  if (argumentCount < 2) UsageExit();
  std::string_view first = arguments[1];
  if (first == "/?" || first == "?") UsageExit();
}

void UsageExit() {
  screen::WriteLine("");
  screen::WriteLine("Usage: trovik.exe [trd or fdi file] ");
  screen::RestoreScreenModes();
  platform::ExitProgram(1);
}

void FatalError(std::string_view message) { FatalErrorOn(message, "", ""); }

void FatalErrorOn(std::string_view message, std::string_view path, std::string_view reason) {
  screen::WriteLine("");
  // The error goes where a script looks for it; the banner and the usage
  // line stay on standard output.
  std::string line = "ERROR: " + std::string(message) + std::string(path);
  if (!reason.empty()) line += ": " + std::string(reason);
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  UsageExit();
}

void LoadImage() {
  image::Opened opened = image::OpenImage(browser::typedPath);
  const image::Error& error = opened.error;
  switch (error.what) {
    case image::Problem::None:
      break;
    case image::Problem::UnknownExtension:
      FatalError("Wrong file!");
    case image::Problem::ContentMismatch:
      FatalErrorOn("Wrong file! ", browser::typedPath, error.detail);
    case image::Problem::CannotOpen:
      FatalErrorOn("Can't open file ", browser::typedPath, error.detail);
    case image::Problem::CatalogCut:
      FatalErrorOn("Can't read file ", browser::typedPath, error.detail);
    case image::Problem::ReadFailed:
      platform::RunTimeErrorOn(error.errnoValue, "reading", browser::typedPath);
    case image::Problem::DiskInfoCut:
    case image::Problem::HeaderCut:
      platform::RunTimeErrorOn(platform::errorShortRead, "reading", browser::typedPath);
    case image::Problem::Malformed:
    case image::Problem::NotTrdos:
      FatalErrorOn("Can't read file ", browser::typedPath, error.detail);
  }
  browser::TakeDisk(std::move(opened.disk));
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
  } while (screen::lastKey != platform::keyEsc && screen::lastKey != platform::keyAltX);
}

void NormalExit() {
  screen::ClearScreen();
  screen::RestoreScreenModes();
  platform::ExitProgram(0);
}

void MainSequence(int argumentCount, char** arguments) {
  Initialise(argumentCount, arguments);
  if (browser::diskInfo.fileCount == 0 && browser::diskInfo.deletedCount == 0) {
    EmptyDiskWait();
  } else {
    CommandLoop();
  }
  NormalExit();
}

}  // namespace app
