/*
 * Holds the store's shared helpers and picks the SQLite or PostgreSQL store from the URL's scheme.
 */
#include "server/store/store.h"

namespace zo::scores {

std::string CopyReason(long long first) { return std::string(kCopyOf) + std::to_string(first); }

std::vector<GameMark> AsEarlierGameMarks(const std::vector<GameMark>& marks) {
  std::vector<GameMark> earlier = marks;
  // -at - 1 maps 0 to -1 and 5 to -6, so every earlier mark lands below 0.
  for (GameMark& mark : earlier) mark.at = -mark.at - 1;
  return earlier;
}

std::unique_ptr<Store> OpenStore(const std::string& url) {
  // A bare "sqlite:" with no path falls through to the throw.
  if (url.rfind("sqlite:", 0) == 0 && url.size() > 7) return OpenSqliteStore(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresStore(url);
  throw std::invalid_argument("the database URL must be sqlite:PATH or postgresql://...: " + url);
}

}  // namespace zo::scores
