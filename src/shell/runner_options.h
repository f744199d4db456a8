#pragma once
// The runner's command line.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zo {

struct RunnerOptions {
  std::string dir = ".";
  std::string input;           // empty: no input ever arrives
  long long frames = 100000;
  std::string trace;           // empty: no trace; "-": standard output
  std::set<long long> pngAt;
  std::string pngDir;          // empty: the --dir folder
  std::string dumpAssets;      // non-empty: write the embedded files there and exit
};

// Empty optional on a bad command line; error then says why.
std::optional<RunnerOptions> ParseRunnerOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zo
