#pragma once
// Where the game keeps its settings, best score and screenshots.
#include <string>

namespace zo {

// The folder that holds the program when files can be made there, otherwise
// the user's own folder for the game; no trailing slash.
std::string FindSdlDataFolder();

// Whether a file can be created in the folder (tried, not guessed).
bool CanCreateFilesIn(const std::string& folder);

}  // namespace zo
