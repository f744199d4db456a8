// The game: the shared program over the SDL2 platform.
#include <memory>

#include "platform/platform.h"
#include "shell/program.h"

namespace zo {
std::unique_ptr<Platform> MakeSdlPlatform();
}

int main() {
  auto platform = zo::MakeSdlPlatform();
  auto program = std::make_unique<zo::Program>(*platform);
  const int status = zo::RunProgram(*program);
  program.reset();
  platform.reset();  // closes the display, restoring the desktop
  return status;
}
