#include "app/startup.h"
#include "platform/runtime.h"
#include "screen/console.h"

int main(int argumentCount, char** arguments) {
  platform::PrepareRuntime();
  screen::PrepareConsole();
  app::MainSequence(argumentCount, arguments);
}
