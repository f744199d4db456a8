#pragma once
// The texts of the options menu, labels padded so that the colons line up.
#include <cstdint>
#include <string>

namespace zo {

struct Screen;
struct Settings;

// "ZENTHOPULAS" for 1, "CLASSIC" for 2, "BLOCKY" for 3 and any other value
// (those draw with the style-3 images).
const char* StyleLabel(std::int32_t style);
// "INVADERS", "DOMED CITY", "ZENTHOPULAS" for 1 to 3; "NO BACKDROP" for 0
// and any other value (those show a cleared screen).
const char* BackdropLabel(std::int32_t backdrop);
// Scale x 320 "x" Scale x 240, each truncated: "640x480" for 2.0.
std::string ResolutionText(float scale);
// The text of menu line 1 to 6 or 9; empty for any other number.
std::string OptionsLineText(const Screen& screen, const Settings& settings, std::int32_t line);

}  // namespace zo
