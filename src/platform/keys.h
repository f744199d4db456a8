#pragma once
// Key codes: the window system's scancodes (SDL numbering). The keyboard
// state has one entry per code.

namespace zo {

inline constexpr int kKeyCodeCount = 512;

inline constexpr int kKeyEnter = 40;
inline constexpr int kKeyEscape = 41;
inline constexpr int kKeySpace = 44;
inline constexpr int kKeyF10 = 67;
inline constexpr int kKeyRight = 79;
inline constexpr int kKeyLeft = 80;
inline constexpr int kKeyDown = 81;
inline constexpr int kKeyUp = 82;

}  // namespace zo
