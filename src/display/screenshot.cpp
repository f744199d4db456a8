#include "display/screenshot.h"

#include "display/jpeg_writer.h"
#include "display/png_writer.h"
#include "display/screen.h"
#include "shell/program.h"

namespace zo {

void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha) {
  WriteJpeg(folder + "/screenshot.jpg", picture, 0, 0, kShotWidth, kShotHeight);
  WritePng(folder + "/screenshot.png", picture, 0, 0, kShotWidth, kShotHeight, withAlpha);
}

void Screenshot(Program& program) {
  // The stretching display keeps an alpha channel in its capture (always 255).
  SaveScreenshot(program.canvas.picture, program.shotFolder.empty() ? program.folder : program.shotFolder, fixedScaleDisplay == 0);
}

}  // namespace zo
