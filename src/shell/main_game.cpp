// The game: the shared program over the SDL2 platform.
#include <memory>

#include "platform/platform.h"
#include "platform/sdl_platform.h"
#include "shell/program.h"

int main() {
  auto platform = zo::MakeSdlPlatform();
  auto program = std::make_unique<zo::Program>(*platform);
  const int status = zo::RunProgram(*program);
  program.reset();
  platform.reset();  // closes the display, restoring the desktop
  return status;
}
