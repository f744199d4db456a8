#pragma once
// The 2D drawing layer: every frame is drawn on the CPU into a Picture of the
// display's size. Positions are logical pixels of the 320 x 240 screen as
// reals; the render state (blend mode, colour, alpha, line width) applies to
// everything drawn.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/image/image.h"
#include "platform/picture.h"

namespace zo {

enum class BlendMode { Masked, Alpha };

struct RenderState {
  BlendMode blend = BlendMode::Masked;
  std::uint8_t red = 255;
  std::uint8_t green = 255;
  std::uint8_t blue = 255;
  float alpha = 1.0f;      // clamped to 0..1 when set
  float lineWidth = 1.0f;  // display pixels
};

// A picture prepared once per display opening: a filtered image stretched to
// the display with bilinear sampling (the backdrops on a scaled display).
struct PreparedPicture {
  const Image* source = nullptr;
  Picture scaled;
};

struct Canvas {
  Picture picture;           // the display's pixels, DWidth x DHeight
  RenderState state;
  bool stretch = false;      // logical screen stretched over the whole display
  double scaleX = 1.0;       // display pixels per logical pixel
  double scaleY = 1.0;
  std::vector<PreparedPicture> prepared;
  // Nothing can show the pictures (the runner with no picture to write):
  // every draw call returns at once. The game's logic never reads pixels.
  bool drawingOff = false;
  std::vector<std::int32_t> texelColumns;  // scratch of a draw call: which texels the display columns show
};

// After every opening of the display: a picture of the new size (black), the
// render state at the layer's defaults, prepared pictures dropped. Whether
// drawing is off stays as it was.
void ResetCanvas(Canvas& canvas, int displayWidth, int displayHeight, bool stretch);

void SetBlendMode(Canvas& canvas, BlendMode mode);
void SetColour(Canvas& canvas, int red, int green, int blue);
void SetAlpha(Canvas& canvas, float alpha);
void SetLineWidth(Canvas& canvas, float width);

void ClearScreen(Canvas& canvas);
// Frame `frame` of the image with its top-left corner at (x, y), at its own size.
void DrawImageAtOwnSize(Canvas& canvas, const Image& image, int frame, float x, float y);
// The same, inline: the play frame makes a call for every bunker block, and
// with drawing off each must cost nothing.
inline void DrawImage(Canvas& canvas, const Image& image, int frame, float x, float y) {
  if (!canvas.drawingOff) DrawImageAtOwnSize(canvas, image, frame, x, y);
}
// The same, stretched to width x height logical pixels.
void DrawImageSized(Canvas& canvas, const Image& image, int frame, float x, float y, float width,
                    float height);
// Built-in 8 x 16 font; codes outside 32..127 draw nothing and do not advance.
void DrawText(Canvas& canvas, std::string_view text, float x, float y);
// A line between two points, end points included, lineWidth display pixels thick.
void DrawLine(Canvas& canvas, float x0, float y0, float x1, float y1);

}  // namespace zo
