/*
 * Compares each pair of role paths once, skipping empty and "-" entries, and reports only the
 * first pair found to name one file, giving both roles and the later path.
 */
#include "shell/output_paths.h"

#include <filesystem>

namespace zo {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // When both paths exist the files themselves are compared, so hard links and different spellings
  // of one path match; otherwise the normalised paths are compared.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

std::optional<std::string> SameFileForTwoRoles(const std::vector<std::pair<std::string, std::string>>& roles) {
  for (std::size_t i = 0; i < roles.size(); ++i) {
    for (std::size_t j = i + 1; j < roles.size(); ++j) {
      const std::string& a = roles[i].second;
      const std::string& b = roles[j].second;
      if (a.empty() || b.empty() || a == "-" || b == "-") continue;
      if (SameFile(a, b)) return roles[i].first + " and " + roles[j].first + " name the same file: " + b;
    }
  }
  return std::nullopt;
}

}  // namespace zo
