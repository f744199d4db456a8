#pragma once
// JPEG files of a rectangle of a picture (libjpeg: RGB, quality 75 with
// baseline tables, the library's other defaults, one scanline at a time).
#include <string>

#include "platform/picture.h"

namespace zo {

// Writes the width x height rectangle whose top-left corner is (x, y) of
// `picture` to `path`; parts outside the picture are black. The file is
// replaced whole or not at all; false when it could not be written.
bool WriteJpeg(const std::string& path, const Picture& picture, int x, int y, int width, int height);

}  // namespace zo
