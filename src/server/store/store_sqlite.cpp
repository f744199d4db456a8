// The table in an embedded SQLite file: WAL, so readers never wait for the
// writer; a busy timeout, so several processes may share the file.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "server/store/migrations.h"
#include "server/store/store.h"
#include "server/store/store_sql.h"

namespace zo::scores {

namespace {

// This machine's wall clock in milliseconds since the epoch. Every time this store stores or
// compares comes from the clock of whichever process wrote it.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The error as the store's callers know it: full, away, or a fault.
[[noreturn]] void Throw(int rc, const std::string& message) {
  // Masking keeps the primary code of an extended result code. For example, SQLITE_IOERR_WRITE,
  // 778, masks to 10, which is SQLITE_IOERR.
  const int primary = rc & 0xFF;
  if (primary == SQLITE_FULL || primary == SQLITE_IOERR) throw StoreFull(message);
  // Busy or locked here means the busy timeout ran out while another connection held the lock.
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CANTOPEN) {
    throw StoreUnavailable(message);
  }
  throw std::runtime_error(message);
}

// Wraps one prepared statement, finalized on destruction. Every error is thrown through Throw with
// the connection's current message.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(sqlite3_errcode(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameter indexes are 1-based and match the ?N numbers in the SQL text.
  Statement& Bind(int i, long long v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string passed in may be
    // destroyed right after Bind.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Recordings are bound as blobs, so their bytes are stored unchanged.
  Statement& BindBlob(int i, const std::string& v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, const std::optional<long long>& v) {
    if (v) return Bind(i, *v);
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  // True while there is a row; throws on errors.
  bool Step() {
    // A statement with RETURNING yields its row first; callers step once more to reach SQLITE_DONE
    // and finish the write.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than ROW or DONE is thrown by Fail, which never returns.
    Fail(rc);
  }
  // Ready to run again with new values.
  void Reset() {
    // Keeps the compiled statement for the next loop pass. Clearing the bindings sets every
    // parameter to NULL, so no value carries over from the previous pass.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // Reads 0 for a NULL column, so nullable columns go through OptInt.
  long long Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::optional<long long> OptInt(int col) {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
    return Int(col);
  }
  std::string Text(int col) {
    // Reading through the blob accessor returns the bytes with their length for text and blob
    // columns alike. A null pointer, for NULL or zero length, gives an empty string.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::optional<std::string> OptText(int col) {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
    return Text(col);
  }

  [[noreturn]] void Fail(int rc) { Throw(rc, std::string("sqlite: ") + sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Column order shared with ReadRun's indexes; change both together.
constexpr const char* kRunColumns =
    "id, initials, state, score, wave, board, reason, presents, submitted_ms, finished_ms, start_present";

RunInfo ReadRun(Statement& s) {
  RunInfo run;
  run.id = s.Int(0);
  run.initials = s.Text(1);
  run.state = s.Text(2);
  run.score = s.OptInt(3);
  run.wave = s.OptInt(4);
  run.board = s.OptText(5);
  run.reason = s.OptText(6);
  run.presents = s.OptInt(7);
  run.submittedMs = s.Int(8);
  run.finishedMs = s.OptInt(9);
  run.start = s.OptInt(10);
  return run;
}

// SQLite takes one writer at a time; its busy handler makes the others poll
// with growing sleeps. Writers of this process queue on this lock instead,
// and only other processes sharing the file meet the busy handler.
std::unique_lock<std::mutex> WriteTurn() {
  // One mutex for every SqliteStore in the process, whatever file each uses. The returned lock is
  // held until the caller's variable leaves scope, which covers its COMMIT.
  static std::mutex writers;
  return std::unique_lock<std::mutex>(writers);
}

class SqliteStore : public Store {
 public:
  // Opens or creates the file. A failure closes any handle SQLite allocated and throws
  // StoreUnavailable.
  explicit SqliteStore(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = "sqlite: cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable(message);
    }
    // Waits up to 10 s for another process's lock before SQLITE_BUSY, which Throw reports as
    // StoreUnavailable.
    sqlite3_busy_timeout(db_, 10000);
    // Foreign-key enforcement is per connection, so each open turns it on.
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  // Under WriteTurn and BEGIN IMMEDIATE, a second process that is migrating waits at BEGIN and
  // reads the versions only after this one commits. Foreign keys are turned back on both after
  // success and after failure.
  void Migrate() override {
    const auto turn = WriteTurn();
    // A table built anew must not take its rows' recordings with it: the
    // foreign keys are off while the steps run (a pragma outside any transaction).
    Exec("PRAGMA foreign_keys=OFF");
    Exec("BEGIN IMMEDIATE");
    try {
      Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)");
      std::set<long long> have;
      {
        Statement s(db_, "SELECT version FROM schema_migrations");
        while (s.Step()) have.insert(s.Int(0));
      }
      for (const Migration& m : SqliteMigrations()) {
        if (have.count(m.version)) continue;
        // Rebuilds runs before the step's own SQL runs, so that SQL sees the edited table.
        if (!m.runsTableEdits.empty()) RebuildRuns(m.runsTableEdits);
        // sqlite3_exec runs every statement in the migration's text.
        Exec(m.sql.c_str());
        Statement(db_, "INSERT INTO schema_migrations (version, applied_ms) VALUES (?1, ?2)")
            .Bind(1, m.version)
            .Bind(2, NowMs())
            .Step();
      }
      // With enforcement off, this check is what catches a broken reference. Any row it returns
      // throws, and the catch rolls back every step.
      if (Statement(db_, "PRAGMA foreign_key_check").Step()) throw std::runtime_error("sqlite: a migration broke a reference");
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      Exec("PRAGMA foreign_keys=ON");
      throw;
    }
    Exec("PRAGMA foreign_keys=ON");
  }

  // The duplicate lookup comes before the limits, and limits count only for a sender with a key
  // when no duplicate was found. The else-if tests the queued limit only when the per-minute limit
  // passed. One timestamp serves both the count window and submitted_ms.
  InsertResult Insert(const NewRun& run, const SubmitLimits& limits) override {
    const auto turn = WriteTurn();
    InsertResult result;
    const long long now = NowMs();
    Exec("BEGIN IMMEDIATE");
    try {
      {
        Statement s(db_,
                    "SELECT id FROM runs WHERE recording_key = ?1"
                    " UNION ALL SELECT run_id FROM game_marks WHERE kind = 'recording' AND digest = ?1 AND at_present = 0");
        // Only the first matching id is kept; either a live run or a removed run's recording mark
        // counts.
        if (s.Bind(1, run.recordingKey).Step()) result.duplicateOf = s.Int(0);
      }
      const bool counted = result.duplicateOf == 0 && !run.clientKey.empty();
      if (counted && limits.perMinute > 0 &&
          Count("SELECT COUNT(*) FROM runs WHERE client_key = ?1 AND submitted_ms > ?2", run.clientKey, now - 60000) >=
              limits.perMinute) {
        result.refused = InsertRefusal::TooFast;
      } else if (counted && limits.queued > 0 &&
                 Count("SELECT COUNT(*) FROM runs WHERE client_key = ?1 AND state = 'queued'", run.clientKey) >=
                     limits.queued) {
        result.refused = InsertRefusal::TooManyQueued;
      }
      if (result.duplicateOf == 0 && result.refused == InsertRefusal::None) {
        Statement s(db_,
                    "INSERT INTO runs (initials, state, submitted_ms, claimed_score, recording_key, client, client_key)"
                    " VALUES (?1, 'queued', ?2, ?3, ?4, ?5, ?6) RETURNING id");
        s.Bind(1, run.initials).Bind(2, now).Bind(3, run.claimedScore).Bind(4, run.recordingKey);
        s.Bind(5, run.client).Bind(6, run.clientKey);
        // The first Step yields the RETURNING row with the new id; the second completes the
        // insert.
        s.Step();
        result.id = s.Int(0);
        s.Step();
        Statement(db_, "INSERT INTO recordings (run_id, bytes) VALUES (?1, ?2)")
            .Bind(1, result.id)
            .BindBlob(2, run.recording)
            .Step();
      }
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
    return result;
  }

  std::optional<RunInfo> Get(long long id) override {
    Statement s(db_, (std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = ?1").c_str());
    if (!s.Bind(1, id).Step()) return std::nullopt;
    return ReadRun(s);
  }

  std::optional<std::string> Recording(long long id) override {
    Statement s(db_, "SELECT bytes FROM recordings WHERE run_id = ?1");
    if (!s.Bind(1, id).Step()) return std::nullopt;
    return s.Text(0);
  }

  std::vector<RunInfo> Top(const std::string& board, int limit) override {
    Statement s(db_, (std::string("SELECT ") + kRunColumns +
                      " FROM runs WHERE state = 'verified' AND board = ?1 ORDER BY score DESC, id LIMIT ?2")
                         .c_str());
    s.Bind(1, board).Bind(2, limit);
    std::vector<RunInfo> runs;
    while (s.Step()) runs.push_back(ReadRun(s));
    return runs;
  }

  std::vector<std::string> Boards() override {
    Statement s(db_, "SELECT board FROM boards WHERE runs > 0 ORDER BY board");
    std::vector<std::string> boards;
    while (s.Step()) boards.push_back(s.Text(0));
    return boards;
  }

  // Choosing and claiming happen in one immediate transaction, so no other writer can take the
  // same row in between. Every now in the shared SQL is the same ?1, bound to one timestamp.
  std::optional<Claim> ClaimNext(const std::string& token, long long leaseMs) override {
    const auto turn = WriteTurn();
    const long long now = NowMs();
    Claim claim;
    Exec("BEGIN IMMEDIATE");
    try {
      // The fair pass skips senders with half or more of the claims in flight; the second pass
      // takes any claimable run, lowest id first.
      for (const bool fair : {true, false}) {
        Statement s(db_, ("SELECT id, claim_token IS NOT NULL FROM runs WHERE " + Claimable("?1") +
                          (fair ? " AND " + NotAHeavySender("?1") : std::string()) + " ORDER BY id LIMIT 1")
                             .c_str());
        if (!s.Bind(1, now).Step()) continue;
        claim.id = s.Int(0);
        // A token still set on a claimable row means the earlier lease ran out. That adds one to
        // faults through ?4.
        claim.lapsed = s.Int(1) != 0;
        break;
      }
      if (claim.id != 0) {
        Statement s(db_,
                    "UPDATE runs SET claim_token = ?2, claimed_until_ms = ?3, attempts = attempts + 1,"
                    " faults = faults + ?4 WHERE id = ?1 RETURNING attempts, faults, claimed_score");
        // The lease ends at now plus leaseMs. For example, now 1,000,000 with a 30,000 ms lease
        // gives 1,030,000.
        s.Bind(1, claim.id).Bind(2, token).Bind(3, now + leaseMs).Bind(4, claim.lapsed ? 1LL : 0LL).Step();
        claim.attempts = static_cast<int>(s.Int(0));
        claim.faults = static_cast<int>(s.Int(1));
        claim.claimedScore = s.OptInt(2);
        // Finishes the update after its RETURNING row was read.
        s.Step();
      }
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
    if (claim.id == 0) return std::nullopt;
    claim.token = token;
    // The recording is read after COMMIT, outside the write lock.
    claim.recording = Recording(claim.id).value_or(std::string());
    return claim;
  }

  // The check and all writes happen under one write lock, so two finishes never interleave. When
  // the claim is lost, nothing is written, but the empty transaction still commits.
  FinishOutcome Finish(const Claim& claim, const Verdict& verdict) override {
    const auto turn = WriteTurn();
    FinishOutcome outcome;
    Exec("BEGIN IMMEDIATE");
    try {
      {
        Statement s(db_, "SELECT 1 FROM runs WHERE id = ?1 AND state = 'queued' AND claim_token = ?2");
        if (!s.Bind(1, claim.id).Bind(2, claim.token).Step()) outcome.result = FinishResult::ClaimLost;
      }
      std::string reason = verdict.reason;
      if (outcome.result == FinishResult::Done && verdict.verified) {
        long long first = EarliestMarked(verdict.marks);
        // Only when no run already holds these marks, an earlier-game mark from a run under other
        // initials marks this run as a copy.
        if (first == 0) first = EarliestShownElsewhere(AsEarlierGameMarks(verdict.marks), claim.id);
        if (first != 0) {
          outcome = {FinishResult::DuplicateGame, first};
          reason = CopyReason(first);
        }
      }
      if (outcome.result != FinishResult::ClaimLost) {
        const bool verified = outcome.result == FinishResult::Done && verdict.verified;
        // One text is chosen. ?7 is the finish time in both; the verified text uses ?2 to ?6 and
        // ?9, and the rejected one uses ?8.
        Statement s(db_,
                    verified ? "UPDATE runs SET state = 'verified', score = ?2, wave = ?3, board = ?4, presents = ?5,"
                               " game_key = ?6, start_present = ?9, finished_ms = ?7, claim_token = NULL WHERE id = ?1"
                             : "UPDATE runs SET state = 'rejected', reason = ?8, finished_ms = ?7,"
                               " claim_token = NULL WHERE id = ?1");
        s.Bind(1, claim.id).Bind(7, NowMs());
        if (verified) {
          s.Bind(2, verdict.score).Bind(3, verdict.wave).Bind(4, verdict.board).Bind(5, verdict.presents);
          s.Bind(6, verdict.gameKey).Bind(9, verdict.start);
        } else {
          s.Bind(8, reason);
        }
        s.Step();
        if (verified) {
          // A plain insert: EarliestMarked found none of these marks under the same write lock.
          for (const GameMark& mark : verdict.marks) AddMark(mark.kind, mark.digest, mark.at, claim.id);
          // The first run to show an earlier game keeps it.
          Statement add(db_, "INSERT INTO game_marks (kind, digest, at_present, run_id) VALUES (?1, ?2, ?3, ?4)"
                             " ON CONFLICT DO NOTHING");
          // Earlier-game marks keep their first owner; ON CONFLICT leaves an existing one
          // untouched.
          for (const GameMark& mark : AsEarlierGameMarks(verdict.earlierMarks)) {
            add.Bind(1, mark.kind).Bind(2, mark.digest).Bind(3, mark.at).Bind(4, claim.id).Step();
            add.Reset();
          }
          Statement(db_, "INSERT INTO boards (board, runs) VALUES (?1, 1) ON CONFLICT (board) DO UPDATE SET runs = runs + 1")
              .Bind(1, verdict.board)
              .Step();
        }
      }
      Exec("COMMIT");
    } catch (...) {
      Rollback();
      throw;
    }
    return outcome;
  }

  void Release(const Claim& claim) override {
    const auto turn = WriteTurn();
    Statement(db_, "UPDATE runs SET claim_token = NULL, claimed_until_ms = NULL WHERE id = ?1 AND claim_token = ?2")
        .Bind(1, claim.id)
        .Bind(2, claim.token)
        .Step();
  }

  void PutBack(const Claim& claim, long long waitMs, bool hold) override {
    const auto turn = WriteTurn();
    // Held runs wait for Requeue. Otherwise not_before_ms delays the run's next claim. Each form
    // acts only while this token holds a queued run.
    Statement s(db_, hold ? "UPDATE runs SET state = 'held', reason = ?3, faults = faults + 1, claim_token = NULL,"
                            " claimed_until_ms = NULL WHERE id = ?1 AND claim_token = ?2 AND state = 'queued'"
                          : "UPDATE runs SET not_before_ms = ?4, faults = faults + 1, claim_token = NULL,"
                            " claimed_until_ms = NULL WHERE id = ?1 AND claim_token = ?2 AND state = 'queued'");
    s.Bind(1, claim.id).Bind(2, claim.token);
    if (hold) {
      s.Bind(3, std::string(kHeldReason));
    } else {
      // The retry time is this process's clock plus waitMs.
      s.Bind(4, NowMs() + waitMs);
    }
    s.Step();
  }

  // A null id matches every held run. Each RETURNING row stepped through counts one requeued run.
  long long Requeue(std::optional<long long> id) override {
    const auto turn = WriteTurn();
    Statement s(db_,
                "UPDATE runs SET state = 'queued', reason = NULL, faults = 0, not_before_ms = 0, claim_token = NULL,"
                " claimed_until_ms = NULL WHERE state = 'held' AND (?1 IS NULL OR id = ?1) RETURNING id");
    s.Bind(1, id);
    long long count = 0;
    while (s.Step()) ++count;
    return count;
  }

  long long PruneRejected(long long ageMs) override {
    long long count = 0;
    while (true) {
      // The lock is taken per pass and released at the end of each one, so other writers get turns
      // between batches.
      const auto turn = WriteTurn();
      const long long now = NowMs();
      std::vector<long long> ids;
      Exec("BEGIN IMMEDIATE");
      try {
        {
          // A batch at a time, so that other writers get their turns between.
          Statement s(db_,
                      "UPDATE runs SET pruned_ms = ?2 WHERE id IN (SELECT id FROM runs WHERE state = 'rejected'"
                      " AND pruned_ms IS NULL AND finished_ms < ?1 ORDER BY finished_ms LIMIT 500) RETURNING id");
          // The cutoff is now minus ageMs. For example, ageMs 86,400,000 prunes runs rejected more
          // than a day ago.
          s.Bind(1, now - ageMs).Bind(2, now);
          while (s.Step()) ids.push_back(s.Int(0));
        }
        for (const long long id : ids) Statement(db_, "DELETE FROM recordings WHERE run_id = ?1").Bind(1, id).Step();
        Exec("COMMIT");
      } catch (...) {
        Rollback();
        throw;
      }
      count += static_cast<long long>(ids.size());
      // An empty batch ends the loop and returns the running total.
      if (ids.empty()) return count;
    }
  }

  QueueFacts Facts() override {
    QueueFacts facts;
    // A comparison gives 1 or 0, so SUM counts rows. COALESCE turns the NULL sum over an empty
    // table into 0.
    Statement s(db_,
                "SELECT COALESCE(SUM(state = 'queued'), 0), COALESCE(SUM(state = 'verified'), 0),"
                " COALESCE(SUM(state = 'rejected'), 0), MIN(CASE WHEN state = 'queued' THEN submitted_ms END),"
                " COALESCE(SUM(state = 'held'), 0) FROM runs");
    if (s.Step()) {
      facts.queued = s.Int(0);
      facts.verified = s.Int(1);
      facts.rejected = s.Int(2);
      // With no queued run, the age stays at its default. It is clamped at 0 when a writer's clock
      // ran ahead of this one.
      if (const auto oldest = s.OptInt(3)) facts.oldestQueuedAgeMs = std::max(0LL, NowMs() - *oldest);
      facts.held = s.Int(4);
    }
    return facts;
  }

  bool Renew(const Claim& claim, long long leaseMs) override {
    const auto turn = WriteTurn();
    Statement s(db_,
                "UPDATE runs SET claimed_until_ms = ?3 + ?4 WHERE id = ?1 AND claim_token = ?2 AND state = 'queued'"
                " RETURNING id");
    // True when RETURNING yields a row, that is, when the claim is still this token's and the run
    // is queued.
    return s.Bind(1, claim.id).Bind(2, claim.token).Bind(3, NowMs()).Bind(4, leaseMs).Step();
  }

  // Same steps as the PostgreSQL store: recording, then run, and for a verified run a board
  // decrement plus a 'recording' mark under the removed id, so Insert treats a resubmission as its
  // duplicate.
  bool Remove(long long id) override {
    const auto turn = WriteTurn();
    Exec("BEGIN IMMEDIATE");
    try {
      Statement(db_, "DELETE FROM recordings WHERE run_id = ?1").Bind(1, id).Step();
      Statement s(db_, "DELETE FROM runs WHERE id = ?1 RETURNING state, board, recording_key");
      const bool found = s.Bind(1, id).Step();
      if (found && s.Text(0) == "verified") {
        Statement(db_, "UPDATE boards SET runs = runs - 1 WHERE board = ?1").Bind(1, s.Text(1)).Step();
        AddMark("recording", s.Text(2), 0, id);
      }
      // The returned values are all read first; this step finishes the delete.
      if (found) s.Step();
      Exec("COMMIT");
      return found;
    } catch (...) {
      Rollback();
      throw;
    }
  }

 private:
  // The optional value is bound as ?2 only when given, for the per-minute query's window.
  long long Count(const char* sql, const std::string& key, std::optional<long long> since = std::nullopt) {
    Statement s(db_, sql);
    s.Bind(1, key);
    if (since) s.Bind(2, *since);
    s.Step();
    return s.Int(0);
  }

  // The runs table built anew with `edits` made to its definition, its rows,
  // indexes and id sequence kept.
  void RebuildRuns(const std::vector<TableEdit>& edits) {
    // The table's CREATE TABLE text and its indexes' CREATE INDEX texts. sql IS NOT NULL skips
    // indexes SQLite made itself, which recreate with the table.
    std::string table;
    std::vector<std::string> indexes;
    {
      Statement s(db_, "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'runs' AND sql IS NOT NULL");
      while (s.Step()) (s.Text(0) == "table" ? table : indexes.emplace_back()) = s.Text(1);
    }
    const std::string name = "CREATE TABLE runs ";
    // Edits are textual, so the stored definition must begin exactly with this prefix.
    if (table.rfind(name, 0) != 0) throw std::runtime_error("sqlite: the runs table is not as this program made it");
    for (const TableEdit& edit : edits) {
      // Each edit replaces the first occurrence of its text. A missing one throws, and Migrate
      // rolls the whole migration back.
      const auto at = table.find(edit.from);
      if (at == std::string::npos) throw std::runtime_error("sqlite: the runs table lacks " + edit.from);
      table.replace(at, edit.from.size(), edit.to);
    }
    std::optional<long long> sequence;
    {
      // The AUTOINCREMENT high-water mark is read before the drop, which removes the table's entry
      // in sqlite_sequence.
      Statement s(db_, "SELECT seq FROM sqlite_sequence WHERE name = 'runs'");
      if (s.Step()) sequence = s.Int(0);
    }
    Exec(("CREATE TABLE runs_new " + table.substr(name.size())).c_str());
    // INSERT with SELECT * copies columns by position, so edits may change definitions but not the
    // columns' count or order.
    Exec("INSERT INTO runs_new SELECT * FROM runs; DROP TABLE runs; ALTER TABLE runs_new RENAME TO runs;");
    // Indexes went with the dropped table and are made again from their saved text.
    for (const std::string& index : indexes) Exec(index.c_str());
    if (sequence) {
      // A removed run's id is never given again.
      Statement(db_, "UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'runs'").Bind(1, *sequence).Step();
    }
  }

  // sqlite3_exec runs every statement in the text. Its message is freed after copying, and
  // SQLite's text for the code stands in when there is none.
  void Exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return;
    const std::string text = std::string("sqlite: ") + (message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    Throw(rc, text);
  }

  // The earliest run that has any of these marks; 0: none.
  long long EarliestMarked(const std::vector<GameMark>& marks) {
    long long first = 0;
    Statement s(db_, "SELECT run_id FROM game_marks WHERE kind = ?1 AND digest = ?2 AND at_present = ?3");
    for (const GameMark& mark : marks) {
      s.Bind(1, mark.kind).Bind(2, mark.digest).Bind(3, mark.at);
      // Only the first row per mark is read, and the smallest id across all marks wins. For
      // example, marks held by runs 7 and 3 give 3.
      if (s.Step() && (first == 0 || s.Int(0) < first)) first = s.Int(0);
      s.Reset();
    }
    return first;
  }

  // The earliest run whose recording completes a game with one of these
  // earlier-game marks before its own, sent under other initials than run
  // `id` (a removed run's count as other); 0: none.
  long long EarliestShownElsewhere(const std::vector<GameMark>& marks, long long id) {
    long long first = 0;
    // The LEFT JOIN keeps marks of removed runs, whose NULL initials count as other initials.
    Statement s(db_,
                "SELECT m.run_id FROM game_marks m LEFT JOIN runs r ON r.id = m.run_id"
                " WHERE m.kind = ?1 AND m.digest = ?2 AND m.at_present = ?3"
                " AND (r.initials IS NULL OR r.initials <> (SELECT initials FROM runs WHERE id = ?4))");
    for (const GameMark& mark : marks) {
      s.Bind(1, mark.kind).Bind(2, mark.digest).Bind(3, mark.at).Bind(4, id);
      if (s.Step() && (first == 0 || s.Int(0) < first)) first = s.Int(0);
      s.Reset();
    }
    return first;
  }

  // A plain insert, so an existing identical mark raises a constraint error through Step.
  void AddMark(const std::string& kind, const std::string& digest, long long at, long long runId) {
    Statement(db_, "INSERT INTO game_marks (kind, digest, at_present, run_id) VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, kind)
        .Bind(2, digest)
        .Bind(3, at)
        .Bind(4, runId)
        .Step();
  }

  void Rollback() {
    // Autocommit off means a transaction is open. Errors here are ignored so the caller rethrows
    // the original exception.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace zo::scores
