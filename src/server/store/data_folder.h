#pragma once
#include <optional>
#include <string>

namespace zo::scores {

// $XDG_DATA_HOME/zenthopulas-scores, or ~/.local/share/zenthopulas-scores
// (systemd's $STATE_DIRECTORY first, when it runs the server); created with
// mode 0700. Empty optional when there is no usable home; error says why.
std::optional<std::string> DataFolder(std::string& error);

}  // namespace zo::scores
