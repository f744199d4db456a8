#pragma once
// The runner's command line.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zo {

inline constexpr const char* kRunnerUsage =
    "usage: zenthopulas-sim [--dir DIR] [--input FILE | --replay FILE] [--frames N] [--trace FILE]\n"
    "                       [--png-at LIST] [--png-dir DIR] [--record FILE] [--summary]\n"
    "                       [--no-screenshots]\n"
    "       zenthopulas-sim --dump-assets DIR\n"
    "       zenthopulas-sim --help | --version\n"
    "  --dir DIR        the program's folder (zo.cfg, zo.dat, screenshots); default: the current folder\n"
    "  --input FILE     the input script\n"
    "  --replay FILE    a recording (or script) to replay, with zo.cfg and zo.dat as recorded,\n"
    "                   set up in DIR or else in a temporary folder\n"
    "  --frames N       stop right after the N-th present (default 100000)\n"
    "  --trace FILE     one JSON line per present (-: standard output)\n"
    "  --png-at LIST    comma-separated presents whose pictures are written as frame-N.png\n"
    "  --png-dir DIR    where those pictures go (default: the --dir folder, or the current one)\n"
    "  --record FILE    write a recording of the run (with --input or no input)\n"
    "  --summary        with --replay: one JSON line on standard output per game the recording\n"
    "                   completes (score, wave, presents, bunkerCount; kept: true on its last)\n"
    "  --no-screenshots F10 writes no screenshot files; the run, its trace and summary are the\n"
    "                   same (the score server replays so)\n"
    "  --dump-assets DIR  write every embedded file under its name and exit\n"
    "  --help           show this text\n"
    "  --version        show the program's name and version\n";

struct RunnerOptions {
  bool help = false;
  bool version = false;
  std::string dir;             // empty: the current folder, or a temporary one for --replay
  std::string replay;          // a recording to replay instead of --input
  std::string input;           // empty: no input ever arrives
  long long frames = 100000;
  std::string trace;           // empty: no trace; "-": standard output
  std::set<long long> pngAt;
  std::string pngDir;          // empty: the --dir folder
  std::string dumpAssets;      // non-empty: write the embedded files there and exit
  std::string record;          // non-empty: a recording of the run is written there
  bool summary = false;        // with replay: a JSON line per completed game
  bool noScreenshots = false;  // F10 writes no files
};

// Empty optional on a bad command line; error then says why.
std::optional<RunnerOptions> ParseRunnerOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zo
