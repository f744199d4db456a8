/*
 * Draws the pieces shared by the title, play and game-over frames, setting canvas alpha along the
 * way: the backdrop or a cleared screen, the score header with five-digit zero-padded numbers, and
 * typed text that presents its own frames.
 */
#include "program/text_helpers.h"

#include "display/render.h"
#include "program/program.h"
#include "base/text.h"

namespace zo {

void DrawBackdrop(Program& program, int backdrop) {
  if (backdrop < 1 || backdrop > 3) return;
  // Backdrops 1 to 3 are the three images that start at kImgBackdrop.
  DrawImage(program.canvas, program.assets.images[kImgBackdrop + backdrop - 1], 0, 0.0f, 0.0f);
}

void DrawBackground(Program& program, bool opaque) {
  if (opaque) SetAlpha(program.canvas, 1.0f);
  if (program.settings.backdrop < 1 || program.settings.backdrop > 3) {
    ClearScreen(program.canvas);
  } else {
    DrawBackdrop(program, program.settings.backdrop);
  }
  // Alpha goes back to drawAlpha even when opaque was false.
  SetAlpha(program.canvas, program.settings.drawAlpha);
}

void DrawScoreHeader(Program& program) {
  Canvas& canvas = program.canvas;
  SetAlpha(canvas, program.settings.drawAlpha);
  DrawText(canvas, "SCORE <1>", 10, 0);
  DrawText(canvas, PadZeros(program.scores.score, 5), 10, 10);
  DrawText(canvas, "HI-SCORE", 150, 0);
  DrawText(canvas, PadZeros(program.scores.hiScore, 5), 150, 10);
}

void TypeText(Program& program, std::string_view text, int x, int y) {
  for (const char ch : text) {
    // Each character is drawn and presented 40 times with no clearing in between, so a
    // five-character text takes 200 presents.
    for (int i = 0; i < 40; ++i) {
      DrawText(program.canvas, std::string_view(&ch, 1), static_cast<float>(x), static_cast<float>(y));
      PresentFrame(program);
    }
    x += 10;
  }
}

}  // namespace zo
