#include "server/store/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "server/log.h"

namespace zo::scores {

namespace {

struct Database {
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close(db); }
};

bool Fail(const std::string& what) {
  std::fprintf(stderr, "zenthopulas-scores: backup: %s\n", what.c_str());
  return false;
}

// The copy, made whole in `partial`; false (said) when it could not be.
bool Copy(const std::string& source, const std::string& partial) {
  Database from, to;
  if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    return Fail("cannot open " + source + ": " + sqlite3_errmsg(from.db));
  }
  sqlite3_busy_timeout(from.db, 10000);
  if (sqlite3_open_v2(partial.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return Fail("cannot create " + partial + ": " + sqlite3_errmsg(to.db));
  }
  sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
  if (!backup) return Fail(std::string("cannot start: ") + sqlite3_errmsg(to.db));
  // In WAL mode a reader never holds up the writers: the whole copy in one step,
  // tried again while another connection holds a lock it needs.
  int rc = SQLITE_OK;
  for (int tries = 0; tries < 100; ++tries) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(100);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return Fail(std::string("the copy failed: ") + sqlite3_errstr(rc));
  sqlite3_stmt* check = nullptr;
  std::string answer;
  if (sqlite3_prepare_v2(to.db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW) {
    answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  }
  sqlite3_finalize(check);
  if (answer != "ok") return Fail("the copy does not check whole: " + answer);
  return true;
}

}  // namespace

int RunBackup(const std::string& url, const std::string& file) {
  if (url.rfind("sqlite:", 0) != 0) {
    std::fprintf(stderr, "zenthopulas-scores: backup copies an SQLite table (--db sqlite:PATH); back up PostgreSQL "
                         "with pg_dump\n");
    return 2;
  }
  const std::string source = url.substr(7);
  if (!std::filesystem::exists(source)) {
    Fail("no table at " + source);
    return 1;
  }
  // Not the file writer of the game: SQLite writes the copy itself, page by
  // page, so only the rename into place and the folder's sync are ours.
  const std::string partial = file + ".partial-" + std::to_string(getpid());
  std::filesystem::remove(partial + "-journal");
  if (!Copy(source, partial)) {
    for (const char* end : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(partial + end);
    return 1;
  }
  if (std::rename(partial.c_str(), file.c_str()) != 0) {
    std::filesystem::remove(partial);
    Fail("cannot put the copy at " + file);
    return 1;
  }
  const std::string folder = std::filesystem::absolute(file).parent_path().string();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  Log("backup: " + source + " copied to " + file);
  return 0;
}

}  // namespace zo::scores
