/*
 * Writes the JPEG, then the PNG, of the picture's top-left corner; results are ignored, so one
 * failing never stops the other.
 */
#include "platform/image/screenshot_files.h"

#include "platform/image/jpeg_writer.h"
#include "platform/image/png_writer.h"

namespace zo {

void WriteScreenshotFiles(const Picture& picture, const std::string& folder, bool withAlpha) {
  WriteJpeg(folder + "/screenshot.jpg", picture, 0, 0, kShotWidth, kShotHeight);
  WritePng(folder + "/screenshot.png", picture, 0, 0, kShotWidth, kShotHeight, withAlpha);
}

}  // namespace zo
