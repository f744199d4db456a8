#include "display/screenshot.h"

#include "display/screen.h"
#include "platform/platform.h"
#include "shell/program.h"

namespace zo {

void Screenshot(Program& program) {
  // The stretching display keeps an alpha channel in its capture (always 255).
  program.platform.SaveScreenshot(program.canvas.picture,
                                  program.shotFolder.empty() ? program.folder : program.shotFolder,
                                  fixedScaleDisplay == 0);
}

}  // namespace zo
