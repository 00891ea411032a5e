#include "app/commandloop.h"

#include "screen/cells.h"

namespace app {

void CommandLoop() {
  do {
    screen::ReadCommandKey();
  } while (screen::lastKey != platform::keyEsc && screen::lastKey != platform::keyAltX);
}

void Refresh() {}

}  // namespace app
