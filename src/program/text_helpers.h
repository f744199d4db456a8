#pragma once
// Helpers shared by the screens: the background, the score header, the
// backdrop pictures and the game-over typewriter.
#include <string_view>

namespace zo {

struct Program;

// Backdrop 1, 2 or 3 at (0, 0); any other value draws nothing.
void DrawBackdrop(Program& program, int backdrop);
// The start of a title or play frame: alpha 1.0 (when asked), the backdrop or
// a cleared screen, then alpha drawAlpha. A backdrop value without a picture
// clears the screen as 0 does.
void DrawBackground(Program& program, bool opaque);
// "SCORE <1>", the score, "HI-SCORE" and the best score, in white at drawAlpha.
void DrawScoreHeader(Program& program);
// Types the text one character every 40 frames, 10 pixels apart, over the
// picture left by the last frame. Reads no input.
void TypeText(Program& program, std::string_view text, int x, int y);

}  // namespace zo
