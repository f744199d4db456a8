#pragma once
// The screenshot files: the top-left 320 x 240 pixels of a picture as
// screenshot.jpg, then screenshot.png, in a folder. A file that cannot be
// written is skipped without a message. In the browser build they are
// offered as downloads instead (platform/web/web_screenshot_files.cpp).
#include <string>

#include "platform/picture.h"

namespace zo {

inline constexpr int kShotWidth = 320;
inline constexpr int kShotHeight = 240;

// The PNG is truecolour, with an alpha channel of 255 when `withAlpha`; a
// picture smaller than 320 x 240 leaves the missing part black.
void WriteScreenshotFiles(const Picture& picture, const std::string& folder, bool withAlpha);

}  // namespace zo
