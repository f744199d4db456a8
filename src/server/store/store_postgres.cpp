// The table in PostgreSQL, through libpq: every value is a parameter, times
// come from the database's clock so that servers on several machines agree
// on when a claim lapses, and the queue is shared with FOR UPDATE SKIP LOCKED.
#include <libpq-fe.h>

#include <cstring>
#include <set>

#include "server/store/migrations.h"
#include "server/store/store.h"
#include "server/store/store_sql.h"

namespace zo::scores {

namespace {

// Milliseconds since the epoch by the database's clock_timestamp(), which keeps moving inside a
// transaction. It is spliced into the SQL text rather than bound, so every comparison and stamp
// uses the database server's time and never this machine's.
constexpr const char* kNowMs = "(extract(epoch from clock_timestamp()) * 1000)::bigint";
// Key of the one-argument advisory lock that Migrate takes inside its transaction. It is released
// at COMMIT or ROLLBACK, so a second server's Migrate waits there and then sees the first one's
// versions.
constexpr long long kMigrationLock = 0x7a656e74686f;  // any constant shared by every server
// Insert pairs this with hashtext of the client key in the two-argument lock form, so only
// submissions from the same sender wait for each other.
constexpr int kSenderLock = 0x7a6f;                   // the first key of a sender's lock

// A write that met another server's (a unique key, a deadlock): worth one more try.
struct Contention : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One statement's parameters, all sent as text but for binary ones.
struct Params {
  // Parallel vectors: index i of each describes parameter $(i+1), and Add always pushes onto all
  // three together.
  std::vector<std::string> values;
  // A true entry makes Run pass a null pointer, so the server sees SQL NULL whatever text sits in
  // values.
  std::vector<bool> isNull;
  // libpq format codes: 0 is text, 1 is binary.
  std::vector<int> formats;

  // Binary is used for recording bytes, which then go to the server as-is with their length
  // instead of being parsed as text.
  Params& Add(const std::string& v, bool binary = false) {
    values.push_back(v);
    isNull.push_back(false);
    formats.push_back(binary ? 1 : 0);
    return *this;
  }
  // Numbers go as decimal text, and the server converts them to the column's or cast's type.
  Params& Add(long long v) { return Add(std::to_string(v)); }
  // An empty optional becomes a NULL parameter, which Requeue relies on to mean "every held run".
  Params& Add(const std::optional<long long>& v) {
    if (v) return Add(*v);
    values.emplace_back();
    isNull.push_back(true);
    formats.push_back(0);
    return *this;
  }
};

// Owns one PGresult and clears it on destruction. It is move-only, so exactly one holder clears a
// result, and a moved-from Result holds nullptr.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int Rows() const { return PQntuples(r_); }
  // PQcmdTuples gives the row count of an INSERT, UPDATE or DELETE as text; atoll turns it into a
  // number, and Requeue returns it.
  long long Affected() const { return std::atoll(PQcmdTuples(r_)); }
  bool Null(int row, int col) const { return PQgetisnull(r_, row, col); }
  // Copies by PQgetlength, so bytes fetched as a binary result, such as recordings with zero bytes
  // inside, arrive whole.
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  // libpq returns an empty string for NULL, so Int reads 0 there; callers that can meet NULL check
  // Null or use OptInt.
  long long Int(int row, int col) const { return std::atoll(PQgetvalue(r_, row, col)); }
  std::optional<long long> OptInt(int row, int col) const {
    if (Null(row, col)) return std::nullopt;
    return Int(row, col);
  }
  std::optional<std::string> OptText(int row, int col) const {
    if (Null(row, col)) return std::nullopt;
    return Text(row, col);
  }

 private:
  PGresult* r_;
};

// The order here is the order ReadRun reads by index (id at 0 through start_present at 10). Change
// both together, and PostgresTopQuery too, which uses this list.
constexpr const char* kRunColumns =
    "id, initials, state, score, wave, board, reason, presents, submitted_ms, finished_ms, start_present";

// Maps one row of a kRunColumns select onto RunInfo, with the nullable columns as optionals.
RunInfo ReadRun(const Result& r, int row) {
  RunInfo run;
  run.id = r.Int(row, 0);
  run.initials = r.Text(row, 1);
  run.state = r.Text(row, 2);
  run.score = r.OptInt(row, 3);
  run.wave = r.OptInt(row, 4);
  run.board = r.OptText(row, 5);
  run.reason = r.OptText(row, 6);
  run.presents = r.OptInt(row, 7);
  run.submittedMs = r.Int(row, 8);
  run.finishedMs = r.OptInt(row, 9);
  run.start = r.OptInt(row, 10);
  return run;
}

// The marks as three arrays ($1 kinds, $2 digests, $3 presents), read as
// rows c(kind, digest, at_present) by kMarkRows.
constexpr const char* kMarkRows = "unnest($1::text[], $2::text[], $3::bigint[]) AS c(kind, digest, at_present)";

std::string ArrayText(const std::vector<std::string>& items) {
  std::string text = "{";
  for (const std::string& item : items) {
    if (text.size() > 1) text += ',';
    text += '"';
    for (const char c : item) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "}";
}

// Three arrays of equal length and order, so unnest in kMarkRows pairs element i of each into one
// row. Times go as decimal text cast to bigint there. They fill $1 to $3, and callers append $4.
Params MarkArrays(const std::vector<GameMark>& marks) {
  std::vector<std::string> kinds, digests, ats;
  for (const GameMark& mark : marks) {
    kinds.push_back(mark.kind);
    digests.push_back(mark.digest);
    ats.push_back(std::to_string(mark.at));
  }
  return Params().Add(ArrayText(kinds)).Add(ArrayText(digests)).Add(ArrayText(ats));
}

class PostgresStore : public Store {
 public:
  // The url goes in the dbname slot with expand_dbname set, so libpq expands a connection string
  // or URI there into its parameters. A failed connect is closed, conn_ is set to null, and
  // StoreUnavailable is thrown with a one-line message.
  explicit PostgresStore(const std::string& url) {
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "zenthopulas-scores", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = std::string("postgresql: ") + (conn_ ? PQerrorMessage(conn_) : "out of memory");
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreUnavailable(Trim(message));
    }
    // Session-wide: a statement running past 30 s is cancelled by the server, and Run then throws.
    Run("SET statement_timeout = 30000");
  }
  ~PostgresStore() override { PQfinish(conn_); }

  // The lock is taken first, so the set of applied versions is read only after any other server's
  // migration has committed. Each missing migration is run and then recorded. A failure rolls back
  // every step of this call, including steps that already succeeded.
  void Migrate() override {
    Transaction([&] {
      Run("SELECT pg_advisory_xact_lock($1)", Params().Add(kMigrationLock));
      Run("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_ms BIGINT NOT NULL)");
      const Result applied = Run("SELECT version FROM schema_migrations");
      std::set<long long> have;
      for (int i = 0; i < applied.Rows(); ++i) have.insert(applied.Int(i, 0));
      for (const Migration& m : PostgresMigrations()) {
        if (have.count(m.version)) continue;
        // No parameters, so Run uses PQexec and the migration's text may hold several statements.
        Run(m.sql);
        Run(std::string("INSERT INTO schema_migrations (version, applied_ms) VALUES ($1, ") + kNowMs + ")",
            Params().Add(m.version));
      }
    });
  }

  // The sender lock and counts come first, then the duplicate lookup, then the insert. A duplicate
  // is reported even when a limit was reached, and it takes precedence over that refusal.
  InsertResult Insert(const NewRun& run, const SubmitLimits& limits) override {
    InsertResult result;
    Transaction([&] {
      // Transaction may run this body again after Contention, so the result starts fresh on each
      // attempt.
      result = {};
      // Limits apply only to a sender with a key and only for a limit above zero.
      if (!run.clientKey.empty() && (limits.perMinute > 0 || limits.queued > 0)) {
        // One sender's submissions one at a time, whichever server takes them.
        Run("SELECT pg_advisory_xact_lock($1, hashtext($2))", Params().Add(kSenderLock).Add(run.clientKey));
        const Result counts = Run(std::string("SELECT COUNT(*) FILTER (WHERE submitted_ms > ") + kNowMs +
                                      " - 60000), COUNT(*) FILTER (WHERE state = 'queued') FROM runs WHERE client_key = $1",
                                  Params().Add(run.clientKey));
        // Both limits are tested, and the queued limit, tested second, wins. For example, with
        // perMinute 5 and queued 3, a sender with 5 recent runs and 3 queued gets TooManyQueued.
        if (limits.perMinute > 0 && counts.Int(0, 0) >= limits.perMinute) result.refused = InsertRefusal::TooFast;
        if (limits.queued > 0 && counts.Int(0, 1) >= limits.queued) result.refused = InsertRefusal::TooManyQueued;
      }
      // Finds either a live run with this recording key or the 'recording' mark at present 0 that
      // Remove leaves for a deleted verified run. Only the first row is used.
      const Result first = Run("SELECT id FROM runs WHERE recording_key = $1 UNION ALL SELECT run_id FROM game_marks"
                               " WHERE kind = 'recording' AND digest = $1 AND at_present = 0",
                               Params().Add(run.recordingKey));
      if (first.Rows() > 0) {
        // The found run is reported in place of a new row, and any refusal set above is dropped.
        result = {0, first.Int(0, 0), InsertRefusal::None};
        return;
      }
      if (result.refused != InsertRefusal::None) return;
      // If another server inserted the same key after the lookup, DO NOTHING returns no row. The
      // Contention below then reruns the body, whose lookup now sees that row.
      const Result added =
          Run(std::string("INSERT INTO runs (initials, state, submitted_ms, claimed_score, recording_key, client,"
                          " client_key) VALUES ($1, 'queued', ") +
                  kNowMs + ", $2, $3, $4, $5) ON CONFLICT (recording_key) DO NOTHING RETURNING id",
              Params().Add(run.initials).Add(run.claimedScore).Add(run.recordingKey).Add(run.client).Add(run.clientKey));
      if (added.Rows() == 0) throw Contention("a duplicate came in meanwhile");
      result.id = added.Int(0, 0);
      // The recording is sent as a binary parameter, so its bytes are stored unchanged.
      Run("INSERT INTO recordings (run_id, bytes) VALUES ($1, $2)", Params().Add(result.id).Add(run.recording, true));
    });
    return result;
  }

  std::optional<RunInfo> Get(long long id) override {
    const Result r = Run(std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = $1", Params().Add(id));
    if (r.Rows() == 0) return std::nullopt;
    return ReadRun(r, 0);
  }

  // Asks for a binary result, so the bytes come back raw rather than in the server's text form for
  // binary data.
  std::optional<std::string> Recording(long long id) override {
    const Result r = Run("SELECT bytes FROM recordings WHERE run_id = $1", Params().Add(id), true);
    if (r.Rows() == 0) return std::nullopt;
    return r.Text(0, 0);
  }

  std::vector<RunInfo> Top(const std::string& board, int limit) override {
    const Result r = Run(PostgresTopQuery(), Params().Add(board).Add(limit));
    std::vector<RunInfo> runs;
    for (int i = 0; i < r.Rows(); ++i) runs.push_back(ReadRun(r, i));
    return runs;
  }

  std::vector<std::string> Boards() override {
    const Result r = Run(PostgresBoardsQuery());
    std::vector<std::string> boards;
    for (int i = 0; i < r.Rows(); ++i) boards.push_back(r.Text(i, 0));
    return boards;
  }

  // Two passes: the first skips senders holding half or more of the claims in flight. For example,
  // with 4 in flight, a sender with 2 is skipped because 2*2 >= 4. The second pass takes any
  // claimable run. SKIP LOCKED lets concurrent servers each take a different lowest-id row without
  // waiting.
  std::optional<Claim> ClaimNext(const std::string& token, long long leaseMs) override {
    for (const bool fair : {true, false}) {
      // c.claim_token is the token before this update. A non-null one means an earlier lease ran
      // out, which adds one to faults and sets the lapsed flag returned last.
      const Result r = Run(std::string("UPDATE runs r SET claim_token = $1, claimed_until_ms = ") + kNowMs +
                               " + $2, attempts = r.attempts + 1,"
                               " faults = r.faults + CASE WHEN c.claim_token IS NULL THEN 0 ELSE 1 END"
                               " FROM (SELECT id, claim_token FROM runs WHERE " + Claimable(kNowMs) +
                               (fair ? " AND " + NotAHeavySender(kNowMs) : std::string()) +
                               " ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) c WHERE r.id = c.id"
                               " RETURNING r.id, r.attempts, r.faults, r.claimed_score, c.claim_token IS NOT NULL",
                           Params().Add(token).Add(leaseMs));
      // Nothing claimable in this pass, so the loop moves to the unrestricted pass. After both
      // passes, the result is nullopt.
      if (r.Rows() == 0) continue;
      Claim claim;
      claim.id = r.Int(0, 0);
      claim.attempts = static_cast<int>(r.Int(0, 1));
      claim.faults = static_cast<int>(r.Int(0, 2));
      claim.claimedScore = r.OptInt(0, 3);
      // A boolean column in text form reads "t" or "f".
      claim.lapsed = r.Text(0, 4) == "t";
      claim.token = token;
      // The recording is read in a separate statement after the claim; a run without one gets an
      // empty string.
      claim.recording = Recording(claim.id).value_or(std::string());
      return claim;
    }
    return std::nullopt;
  }

  // The row is locked FOR UPDATE and must still be queued under this claim's token; otherwise
  // nothing is written and ClaimLost is returned. A copy, found through marks, is rejected with
  // CopyReason instead of verified.
  FinishOutcome Finish(const Claim& claim, const Verdict& verdict) override {
    FinishOutcome outcome;
    Transaction([&] {
      // Reset for a possible rerun of the body by Transaction.
      outcome = {};
      const Result mine = Run("SELECT 1 FROM runs WHERE id = $1 AND state = 'queued' AND claim_token = $2 FOR UPDATE",
                              Params().Add(claim.id).Add(claim.token));
      if (mine.Rows() == 0) {
        outcome.result = FinishResult::ClaimLost;
        return;
      }
      std::string reason = verdict.reason;
      const Params marks = MarkArrays(verdict.marks);
      if (verdict.verified) {
        // Two copies finishing at once: the second's insertion of the marks
        // meets the first's, and its next try finds them here.
        const Result first = Run("SELECT MIN(m.run_id) FROM game_marks m JOIN " + std::string(kMarkRows) +
                                     " ON m.kind = c.kind AND m.digest = c.digest AND m.at_present = c.at_present",
                                 marks);
        // MIN over no matching rows still yields one row holding NULL, which is read here as 0.
        long long copyOf = first.Null(0, 0) ? 0 : first.Int(0, 0);
        if (copyOf == 0) {
          // A game an earlier run's recording completes before its own, sent
          // under other initials (a removed run's count as other).
          const Result shown =
              Run("SELECT MIN(m.run_id) FROM game_marks m JOIN " + std::string(kMarkRows) +
                      " ON m.kind = c.kind AND m.digest = c.digest AND m.at_present = c.at_present"
                      " LEFT JOIN runs r ON r.id = m.run_id"
                      " WHERE r.initials IS NULL OR r.initials <> (SELECT initials FROM runs WHERE id = $4)",
                  MarkArrays(AsEarlierGameMarks(verdict.marks)).Add(claim.id));
          if (!shown.Null(0, 0)) copyOf = shown.Int(0, 0);
        }
        if (copyOf != 0) {
          outcome = {FinishResult::DuplicateGame, copyOf};
          reason = CopyReason(outcome.duplicateOf);
        }
      }
      const std::string now = kNowMs;
      // DuplicateGame and unverified verdicts both take the rejecting branch, with the reason
      // chosen above.
      if (outcome.result == FinishResult::Done && verdict.verified) {
        Run("UPDATE runs SET state = 'verified', score = $2, wave = $3, board = $4, presents = $5, game_key = $6,"
            " start_present = $7, finished_ms = " + now + ", claim_token = NULL WHERE id = $1",
            Params().Add(claim.id).Add(verdict.score).Add(verdict.wave).Add(verdict.board).Add(verdict.presents).Add(
                verdict.gameKey).Add(verdict.start));
        // marks is const and Add appends, so the claimed id goes onto a copy as $4.
        Params owned = marks;
        // This plain insert meets a unique violation when another server has just stored the same
        // marks. That violation becomes Contention, and the rerun body then finds them.
        Run("INSERT INTO game_marks (kind, digest, at_present, run_id) SELECT c.kind, c.digest, c.at_present, $4 FROM " +
                std::string(kMarkRows),
            owned.Add(claim.id));
        // The first run to show an earlier game keeps it.
        Run("INSERT INTO game_marks (kind, digest, at_present, run_id) SELECT c.kind, c.digest, c.at_present, $4 FROM " +
                std::string(kMarkRows) + " ON CONFLICT DO NOTHING",
            MarkArrays(AsEarlierGameMarks(verdict.earlierMarks)).Add(claim.id));
        // Upserts the board's verified-run count, which Boards filters on runs > 0 and Remove
        // decrements.
        Run("INSERT INTO boards (board, runs) VALUES ($1, 1) ON CONFLICT (board) DO UPDATE SET runs = boards.runs + 1",
            Params().Add(verdict.board));
      } else {
        Run("UPDATE runs SET state = 'rejected', reason = $2, finished_ms = " + now +
                ", claim_token = NULL WHERE id = $1",
            Params().Add(claim.id).Add(reason));
      }
    });
    return outcome;
  }

  // Frees the claim only while this token still holds it. Attempts and faults are left unchanged,
  // and the run is claimable at once.
  void Release(const Claim& claim) override {
    Run("UPDATE runs SET claim_token = NULL, claimed_until_ms = NULL WHERE id = $1 AND claim_token = $2",
        Params().Add(claim.id).Add(claim.token));
  }

  // Both forms count a fault and free the claim, and they act only while this token holds a queued
  // run. A held run leaves the queue until Requeue; otherwise not_before_ms delays it, and
  // Claimable checks that.
  void PutBack(const Claim& claim, long long waitMs, bool hold) override {
    const std::string mine = " WHERE id = $1 AND claim_token = $2 AND state = 'queued'";
    const std::string free = ", faults = faults + 1, claim_token = NULL, claimed_until_ms = NULL";
    if (hold) {
      Run("UPDATE runs SET state = 'held', reason = $3" + free + mine,
          Params().Add(claim.id).Add(claim.token).Add(std::string(kHeldReason)));
    } else {
      Run(std::string("UPDATE runs SET not_before_ms = ") + kNowMs + " + $3" + free + mine,
          Params().Add(claim.id).Add(claim.token).Add(waitMs));
    }
  }

  // A null id requeues every held run. The cast gives the null parameter a type. The return value
  // is the number of rows changed.
  long long Requeue(std::optional<long long> id) override {
    return Run("UPDATE runs SET state = 'queued', reason = NULL, faults = 0, not_before_ms = 0, claim_token = NULL,"
               " claimed_until_ms = NULL WHERE state = 'held' AND ($1::bigint IS NULL OR id = $1)",
               Params().Add(id))
        .Affected();
  }

  // Marks up to 500 of the oldest rejected runs as pruned and deletes their recordings, keeping
  // the runs themselves. It loops until a batch finds nothing. For example, 1200 eligible runs go
  // as 500, 500, 200, 0, and the call returns 1200.
  long long PruneRejected(long long ageMs) override {
    long long count = 0;
    while (true) {
      long long batch = 0;
      // A batch at a time, so that no transaction holds many rows for long.
      Transaction([&] {
        const Result pruned = Run(std::string("UPDATE runs SET pruned_ms = ") + kNowMs +
                                      " WHERE id IN (SELECT id FROM runs WHERE state = 'rejected' AND pruned_ms IS NULL"
                                      " AND finished_ms < " + kNowMs + " - $1 ORDER BY finished_ms LIMIT 500"
                                      " FOR UPDATE SKIP LOCKED) RETURNING id",
                                  Params().Add(ageMs));
        batch = pruned.Rows();
        for (int i = 0; i < pruned.Rows(); ++i) {
          Run("DELETE FROM recordings WHERE run_id = $1", Params().Add(pruned.Int(i, 0)));
        }
      });
      count += batch;
      if (batch == 0) return count;
    }
  }

  // One scan gives all counts. GREATEST clamps the oldest queued age at 0, and an empty queue
  // gives 0 as well.
  QueueFacts Facts() override {
    const Result r = Run(std::string("SELECT count(*) FILTER (WHERE state = 'queued'),"
                                     " count(*) FILTER (WHERE state = 'verified'),"
                                     " count(*) FILTER (WHERE state = 'rejected'), GREATEST(0, ") +
                         kNowMs + " - MIN(submitted_ms) FILTER (WHERE state = 'queued')), count(*) FILTER (WHERE state = 'held') FROM runs");
    QueueFacts facts;
    facts.queued = r.Int(0, 0);
    facts.verified = r.Int(0, 1);
    facts.rejected = r.Int(0, 2);
    facts.oldestQueuedAgeMs = r.OptInt(0, 3).value_or(0);
    facts.held = r.Int(0, 4);
    return facts;
  }

  // Extends the lease from the database's current time. It returns false once the token has been
  // replaced or the run has left the queued state.
  bool Renew(const Claim& claim, long long leaseMs) override {
    return Run(std::string("UPDATE runs SET claimed_until_ms = ") + kNowMs +
                   " + $3 WHERE id = $1 AND claim_token = $2 AND state = 'queued' RETURNING id",
               Params().Add(claim.id).Add(claim.token).Add(leaseMs))
               .Rows() > 0;
  }

  // The recording goes first, then the run. For a verified run, the board count is decremented and
  // a 'recording' mark is left under the removed id, so Insert reports a resubmission as a
  // duplicate of it.
  bool Remove(long long id) override {
    bool found = false;
    Transaction([&] {
      Run("DELETE FROM recordings WHERE run_id = $1", Params().Add(id));
      const Result gone = Run("DELETE FROM runs WHERE id = $1 RETURNING state, board, recording_key", Params().Add(id));
      found = gone.Rows() > 0;
      if (found && gone.Text(0, 0) == "verified") {
        Run("UPDATE boards SET runs = runs - 1 WHERE board = $1", Params().Add(gone.Text(0, 1)));
        Run("INSERT INTO game_marks (kind, digest, at_present, run_id) VALUES ('recording', $1, 0, $2)"
            " ON CONFLICT DO NOTHING",
            Params().Add(gone.Text(0, 2)).Add(id));
      }
    });
    return found;
  }

 private:
  // libpq messages end in newlines and may span lines; this makes them a single line without
  // trailing space.
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s) {
      if (c == '\n') c = ' ';
    }
    return s;
  }

  // Runs `body` in a transaction; a unique violation from a race with another
  // server runs it once more, when the other's row is there to be seen.
  template <typename Body>
  void Transaction(Body body) {
    // Up to three attempts: Contention on the third rethrows as a plain error. Any other exception
    // rolls back and propagates unchanged. Bodies must therefore be fit to run again from the
    // start.
    for (int attempt = 0;; ++attempt) {
      Run("BEGIN");
      try {
        body();
        Run("COMMIT");
        return;
      } catch (const Contention&) {
        Rollback();
        if (attempt >= 2) throw std::runtime_error("postgresql: a write kept meeting another server's");
      } catch (...) {
        Rollback();
        throw;
      }
    }
  }

  // Skipped when the connection is down or no transaction is open. The ROLLBACK result is
  // discarded so that the exception being handled is the one that propagates.
  void Rollback() {
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      PQclear(PQexec(conn_, "ROLLBACK"));
    }
  }

  // Null parameters pass a null pointer. Lengths matter to libpq only for binary parameters. An
  // error is classed by SQLSTATE: for example, 08006 gives StoreUnavailable, 53100 gives
  // StoreFull, 23505 gives Contention, and anything else gives runtime_error.
  Result Run(const std::string& sql, const Params& params = Params(), bool binaryResult = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < params.values.size(); ++i) {
      values.push_back(params.isNull[i] ? nullptr : params.values[i].data());
      lengths.push_back(static_cast<int>(params.values[i].size()));
    }
    // Without parameters the text may hold several statements (a migration).
    PGresult* raw = values.empty() && !binaryResult
                        ? PQexec(conn_, sql.c_str())
                        : PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                       lengths.data(), params.formats.data(), binaryResult ? 1 : 0);
    // A null result, from libpq failing before any reply, is treated as a fatal error.
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(raw);
    const char* code = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = code ? code : "";
    const std::string message =
        Trim(std::string("postgresql: ") + (raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_)));
    PQclear(raw);
    // Class 08: the connection; 57P: the server shutting down or starting.
    if (PQstatus(conn_) != CONNECTION_OK || sqlState.empty() || sqlState.rfind("08", 0) == 0 ||
        sqlState.rfind("57P", 0) == 0) {
      throw StoreUnavailable(message);
    }
    if (sqlState.rfind("53", 0) == 0) throw StoreFull(message);  // disk full, out of memory
    // Unique violation, serialization failure and deadlock are the races that Transaction retries.
    if (sqlState == "23505" || sqlState == "40001" || sqlState == "40P01") throw Contention(message);
    throw std::runtime_error(message);
  }

  PGconn* conn_ = nullptr;
};

}  // namespace

// Ties on score go to the lower id, the earlier submission. $2 is the row limit.
std::string PostgresTopQuery() {
  return std::string("SELECT ") + kRunColumns +
         " FROM runs WHERE state = 'verified' AND board = $1 ORDER BY score DESC, id LIMIT $2";
}

std::string PostgresBoardsQuery() { return "SELECT board FROM boards WHERE runs > 0 ORDER BY board"; }

// Connects in the constructor, so a failed connection throws StoreUnavailable here. The schema is
// brought up to date only by a later Migrate.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace zo::scores
