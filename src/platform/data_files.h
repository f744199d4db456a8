#pragma once
// The names of the program's own files in its data folder.
namespace zo {

inline constexpr const char* kSettingsFileName = "zo.cfg";
inline constexpr const char* kHiScoreFileName = "zo.dat";

}  // namespace zo
