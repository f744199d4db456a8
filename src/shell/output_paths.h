#pragma once
// The files a program is told to read or write, checked before anything is
// written: one file named for two roles (the recording to replay and the
// trace, say) would be overwritten by the other.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zo {

// Pairs of (role, path); empty paths and "-" (standard output) are left out.
// Returns the error line when two roles name one file.
std::optional<std::string> SameFileForTwoRoles(const std::vector<std::pair<std::string, std::string>>& roles);

}  // namespace zo
