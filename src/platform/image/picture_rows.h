#pragma once
// Reading a rectangle of a picture row by row as 8-bit channels, for the
// image file writers.
#include <cstdint>

#include "platform/picture.h"

namespace zo {

// Row `row` of the width-wide rectangle at (x, y): R, G, B (and 255 when
// `withAlpha`) per pixel into `out`. Pixels outside the picture are black.
void CopyPictureRow(const Picture& picture, int x, int y, int width, int row, bool withAlpha,
                    std::uint8_t* out);

}  // namespace zo
