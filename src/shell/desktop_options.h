#pragma once
// The game's command line.
#include <optional>
#include <string>
#include <vector>

namespace zo {

inline constexpr const char* kDesktopUsage =
    "usage: zenthopulas [--record FILE] [--replay FILE [--game N]] [--trace FILE] [--help] [--version]\n"
    "  --record FILE   write a recording of this run to FILE\n"
    "  --replay FILE   show the last game the recording FILE completes, at the normal pace;\n"
    "                  keys and joystick are ignored, Escape or the close box ends it;\n"
    "                  zo.cfg and zo.dat are not touched\n"
    "  --game N        with --replay: show the recording's N-th game instead (1: the first)\n"
    "  --trace FILE    write the state at every present to FILE as JSON lines (-: standard output)\n"
    "  --help          show this text\n"
    "  --version       show the program's name and version\n";

struct DesktopOptions {
  bool help = false;
  bool version = false;
  std::string record;  // empty: none
  std::string replay;
  std::string trace;
  int game = 0;  // with replay: the game shown; 0: the last completed
};

// Empty optional on a bad command line; error then says why.
std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zo
