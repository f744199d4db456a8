#pragma once
// Where the run keeps its files, and zo.cfg and zo.dat as start-up found
// them.
#include <optional>
#include <string>

namespace zo {

struct RunFiles {
  std::string folder;      // where zo.cfg and zo.dat live
  std::string shotFolder;  // where F10 writes; empty: the same folder
  // zo.cfg and zo.dat as start-up found them; empty: missing (then created).
  std::optional<std::string> startSettings;
  std::optional<std::string> startHiScore;
};

}  // namespace zo
