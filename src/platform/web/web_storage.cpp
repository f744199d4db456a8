/*
 * Copies each kept name from the page's bytes into the folder, or removes it when the page has
 * none; after a save, reads the file whole and stores it under its path relative to the folder.
 */
#include "platform/web/web_storage.h"

#include "platform/data_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/web/web_page.h"

namespace zo {

namespace {

constexpr const char* kKeptFiles[] = {kSettingsFileName, kHiScoreFileName};

}  // namespace

void LoadFilesFromPage(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const char* name : kKeptFiles) {
    const std::string path = folder + "/" + name;
    const std::optional<std::string> bytes = web::ReadPageFile(name);
    if (!bytes) {
      // The error-code overload means a file that was never there is no failure, and the folder
      // drops any stale copy.
      std::filesystem::remove(path, error);
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  }
}

void KeepFileInPage(const std::string& folder, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened stores nothing, so the page's old copy stays.
  if (!in) return;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  web::WritePageFile(std::filesystem::path(path).lexically_relative(folder).string(), bytes.str());
}

}  // namespace zo
