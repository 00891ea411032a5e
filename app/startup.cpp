#include "app/startup.h"

#include "app/commandloop.h"
#include "browser/visiblelist.h"
#include "image/diskinfopanel.h"
#include "image/loader.h"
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

void FatalError(std::string_view message) {
  screen::WriteLine("");
  screen::WriteText("ERROR: ", 0);
  screen::WriteText(message, 0);
  screen::WriteLine("");
  UsageExit();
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
  image::SetImageArgument(arguments[1]);
  image::LoadImage();
  screen::DrawScreenFrame();
  screen::ShowMessage("Status Line Initialized.");
  image::ShowDiskInfo();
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
  if (image::diskInfo.fileCount == 0 && image::diskInfo.deletedCount == 0) {
    EmptyDiskWait();
  } else {
    CommandLoop();
  }
  NormalExit();
}

}  // namespace app
