// F10 in the browser: the top-left 320 x 240 display pixels offered as
// screenshot.jpg and screenshot.png downloads, encoded by the browser.
#include <cstdint>
#include <vector>

#include "display/picture_rows.h"
#include "display/screenshot.h"
#include "platform/web_page.h"
#include "shell/program.h"

namespace zo {

void Screenshot(Program& program) {
  constexpr int kRowBytes = kShotWidth * 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kRowBytes) * kShotHeight);
  for (int row = 0; row < kShotHeight; ++row) {
    CopyPictureRow(program.canvas.picture, 0, 0, kShotWidth, row, true, rgba.data() + row * kRowBytes);
  }
  web::OfferScreenshot(rgba.data(), kShotWidth, kShotHeight);
}

}  // namespace zo
