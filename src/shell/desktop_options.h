#pragma once
// The game's command line.
#include <optional>
#include <string>
#include <vector>

namespace zo {

inline constexpr const char* kDesktopUsage =
    "usage: zenthopulas [--record FILE] [--replay FILE] [--trace FILE] [--help] [--version]\n"
    "  --record FILE   write a recording of this run to FILE\n"
    "  --replay FILE   show the recording FILE at the normal pace; keys and joystick\n"
    "                  are ignored, the close box ends it; zo.cfg and zo.dat are not touched\n"
    "  --trace FILE    write the state at every present to FILE as JSON lines (-: standard output)\n"
    "  --help          show this text\n"
    "  --version       show the program's name and version\n";

struct DesktopOptions {
  bool help = false;
  bool version = false;
  std::string record;  // empty: none
  std::string replay;
  std::string trace;
};

// Empty optional on a bad command line; error then says why.
std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zo
