#include "program/screenshot.h"

#include "program/display_mode.h"
#include "platform/platform.h"
#include "program/program.h"

namespace zo {

void Screenshot(Program& program) {
  // The stretching display keeps an alpha channel in its capture (always 255).
  program.platform.SaveScreenshot(program.canvas.picture,
                                  program.files.shotFolder.empty() ? program.files.folder : program.files.shotFolder,
                                  fixedScaleDisplay == 0);
}

}  // namespace zo
