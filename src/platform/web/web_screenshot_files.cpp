// The page's screenshot files: the top-left 320 x 240 pixels offered as
// screenshot.jpg and screenshot.png downloads, encoded by the browser (the
// page has no folder to write in). Linked into the browser build in place of
// the desktop's writers, for every platform there (the page's own, and the
// runner's in ?bench).
#include <cstdint>
#include <vector>

#include "platform/image/picture_rows.h"
#include "platform/image/screenshot_files.h"
#include "platform/web/web_page.h"

namespace zo {

void WriteScreenshotFiles(const Picture& picture, const std::string& /*folder*/, bool /*withAlpha*/) {
  constexpr int kRowBytes = kShotWidth * 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kRowBytes) * kShotHeight);
  for (int row = 0; row < kShotHeight; ++row) {
    CopyPictureRow(picture, 0, 0, kShotWidth, row, true, rgba.data() + row * kRowBytes);
  }
  web::OfferScreenshot(rgba.data(), kShotWidth, kShotHeight);
}

}  // namespace zo
