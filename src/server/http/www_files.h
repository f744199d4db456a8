#pragma once
// The table page's files, embedded at build time from src/server/www.
#include <string_view>

namespace zo::scores {

struct WwwFile {
  std::string_view path;  // as served, "/table-page.js"
  std::string_view type;
  std::string_view bytes;
};

// The file served at `path`, or nullptr.
const WwwFile* FindWwwFile(std::string_view path);

}  // namespace zo::scores
