#pragma once
// Where the game keeps its settings, best score and screenshots.
//
// Run from a build folder or any folder a player unpacked it into, the game
// keeps its files beside itself. Installed (the program's folder is named
// `bin` or `games`, as `cmake --install` and the package place it) or in a
// folder it cannot write, it keeps them in the user's own folder for the
// game, $XDG_DATA_HOME/zenthopulas (by default ~/.local/share/zenthopulas).
// It never falls back to the current folder: with no usable user's folder
// the game does not start. On Windows the game keeps them in the user's
// folder for it, %APPDATA%\zenthopulas, wherever the program is.
#include <string>

namespace zo {

// The folder for the game's files; no trailing slash. Empty, with
// `problem` one line saying what is missing, when there is none to use.
std::string FindSdlDataFolder(std::string& problem);

// The user's folder for the game, made when missing (mode 0700, as the
// desktop's own folders are): $XDG_DATA_HOME/zenthopulas when XDG_DATA_HOME
// is an absolute path, or else $HOME/.local/share/zenthopulas. Empty, with
// `problem`, when neither is set or the folder cannot be made.
std::string UserGameFolder(std::string& problem);

// Whether the folder holding the program is an installed place: its last
// name is `bin` or `games`.
bool IsInstalledProgramFolder(const std::string& programFolder);

// The folder to use within the user's folder for the game: the user's
// folder itself, unless only the older doubled folder inside it,
// `<userFolder>/zenthopulas`, holds a settings or best-score file; that
// one then stays in use so that no best score is lost.
std::string UserDataFolder(const std::string& userFolder);

// Whether a file can be created in the folder (tried, not guessed).
bool CanCreateFilesIn(const std::string& folder);

}  // namespace zo
