#pragma once
// zo.cfg and zo.dat in the browser: the program reads and writes them as
// files in an in-memory folder; their bytes live in the page's
// localStorage, copied into the folder at start-up and back after each save.
#include <string>

namespace zo {

// Makes `folder` hold exactly the files the page keeps (none when it keeps none).
void LoadFilesFromPage(const std::string& folder);
// Copies the file just saved at `path` in `folder` into the page's storage,
// under its name within the folder (zo.dat, recordings/last.txt); a page
// that refuses it keeps its old copy, as a full disk keeps the old file.
void KeepFileInPage(const std::string& folder, const std::string& path);

}  // namespace zo
