#pragma once
// PNG files of a rectangle of a picture (libpng, zlib level 5, 8 bits per
// channel, no interlace).
#include <string>

#include "platform/picture.h"

namespace zo {

// Writes the width x height rectangle whose top-left corner is (x, y) of
// `picture` to `path`: RGB, or RGBA with alpha 255 when `withAlpha`. Parts
// of the rectangle outside the picture are black. The file is replaced whole
// or not at all; false when it could not be written.
bool WritePng(const std::string& path, const Picture& picture, int x, int y, int width, int height,
              bool withAlpha);

}  // namespace zo
