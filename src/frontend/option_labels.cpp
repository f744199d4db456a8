/*
 * Builds the options menu's texts from the screen and the settings. Each line number picks a fixed
 * label padded to the colon, then the current value, with style, backdrop and resolution values
 * turned into words or numbers.
 */
#include "frontend/option_labels.h"

#include "frontend/menu_lines.h"
#include "program/display_mode.h"
#include "program/settings.h"
#include "base/text.h"

namespace zo {

const char* StyleLabel(std::int32_t style) {
  switch (style) {
    case 1: return "ZENTHOPULAS";
    case 2: return "CLASSIC";
    default: return "BLOCKY";
  }
}

const char* BackdropLabel(std::int32_t backdrop) {
  switch (backdrop) {
    case 1: return "INVADERS";
    case 2: return "DOMED CITY";
    case 3: return "ZENTHOPULAS";
    default: return "NO BACKDROP";
  }
}

std::string ResolutionText(float scale) {
  const double widened = static_cast<double>(scale);
  // The scale is widened to double before multiplying, then truncated: 1.5 gives "480x360".
  return IntegerText(TruncateToInt(widened * 320.0)) + "x" + IntegerText(TruncateToInt(widened * 240.0));
}

std::string OptionsLineText(const Screen& screen, const Settings& settings, std::int32_t line) {
  switch (line) {
    case 1: return "RESOLUTION: " + ResolutionText(screen.Scale);
    // An SDepth of 0 reads WINDOWED; any other value reads FULL.
    case 2: return std::string("SCREEN    : ") + (screen.SDepth == 0 ? "WINDOWED" : "FULL");
    case 3: return std::string("STYLE     : ") + StyleLabel(settings.style);
    case 4: return std::string("BACKDROP  : ") + BackdropLabel(settings.backdrop);
    case 5: return std::string("COLOUR    : ") + (settings.colourMode != 0 ? "FULL COLOUR" : "MONO");
    case 6: return "BUNKERS   : " + IntegerText(settings.bunkerCount);
    case kReturnLine: return "RETURN TO MAIN SCREEN";
    default: return {};
  }
}

}  // namespace zo
