#pragma once
// F10: the top-left 320 x 240 display pixels saved as screenshot.jpg, then
// screenshot.png, in the program's folder. A file that cannot be written is
// skipped without a message.
#include <string>

namespace zo {

struct Program;
struct Picture;

inline constexpr int kShotWidth = 320;
inline constexpr int kShotHeight = 240;

void Screenshot(Program& program);
// The same for a picture and a folder: the PNG is truecolour, with an alpha
// channel of 255 when `withAlpha`; a display smaller than 320 x 240 leaves
// the missing part black.
void SaveScreenshot(const Picture& picture, const std::string& folder, bool withAlpha);

}  // namespace zo
