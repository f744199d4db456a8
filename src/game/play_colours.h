#pragma once
// The colours of play. In full colour mode (colourMode != 0) each kind of
// object sets its colour just before it is drawn; in mono mode no colour is
// ever set, so everything stays white.
#include <cstdint>

#include "display/render.h"

namespace zo {

struct PlayColour {
  int red = 255;
  int green = 255;
  int blue = 255;
};

inline constexpr PlayColour kWhite{255, 255, 255};
inline constexpr PlayColour kRed{255, 0, 0};          // mystery ship, bunker blocks
inline constexpr PlayColour kGreen{0, 255, 0};        // 30-point invaders
inline constexpr PlayColour kCyan{0, 255, 255};       // 20-point invaders; base, ground, shot, icons
inline constexpr PlayColour kMagenta{255, 0, 255};    // 10-point invaders

// colourMode as the settings keep it.
inline void UsePlayColour(Canvas& canvas, std::int32_t colourMode, PlayColour colour) {
  if (colourMode != 0) SetColour(canvas, colour.red, colour.green, colour.blue);
}

}  // namespace zo
