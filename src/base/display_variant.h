#pragma once
// The display variant the program is built with, which recordings name.

namespace zo {

// Build-time choice of display behaviour: 1 shows the logical screen pixel
// for pixel at the display's top-left; 0 stretches it over the whole display
// and lets the scale be stepped.
inline constexpr int fixedScaleDisplay = ZO_FIXED_SCALE_DISPLAY;

}  // namespace zo
