#pragma once
// The table's storage: one connection to SQLite or PostgreSQL behind one
// small interface, so the routes and the workers do not know which.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zo::scores {

// The database cannot be reached (the caller answers 503 and tries later).
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The database is there but cannot take the write (disk full, file too big).
struct StoreFull : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct NewRun {
  std::string initials;
  std::string recording;
  std::string recordingKey;  // hash of the canonical recording (duplicates)
  std::optional<long long> claimedScore;
  std::string client;     // the address it came from, as the operator sees it
  std::string clientKey;  // what its sender's limits are counted under (AddressKey)
};

// A sender's allowance, counted in the database so that it holds across
// every server sharing it. 0: no limit.
struct SubmitLimits {
  int perMinute = 0;  // runs accepted from one sender in the last minute
  int queued = 0;     // runs of one sender waiting for their verdict
};

enum class InsertRefusal { None, TooFast, TooManyQueued };

struct InsertResult {
  long long id = 0;           // the new run
  long long duplicateOf = 0;  // or the run it repeats (then no run was added)
  InsertRefusal refused = InsertRefusal::None;  // or why the sender must wait (then no run was added)
};

struct RunInfo {
  long long id = 0;
  std::string initials;
  std::string state;  // queued, held (for the operator), verified, rejected
  std::optional<long long> score;
  std::optional<long long> wave;
  std::optional<std::string> board;
  std::optional<std::string> reason;
  std::optional<long long> presents;
  std::optional<long long> start;  // the game's first present in its recording (none for runs verified before it was kept)
  long long submittedMs = 0;
  std::optional<long long> finishedMs;
};

struct Claim {
  long long id = 0;
  std::string token;
  std::string recording;
  int attempts = 0;  // claims of the run, this one included
  int faults = 0;    // tries that failed by a fault of the server, a lapsed claim included
  bool lapsed = false;  // the run's previous claim lapsed: its server stopped mid-replay
  std::optional<long long> claimedScore;
};

// A digest that marks a verified game (see migrations.cpp, game_marks).
struct GameMark {
  std::string kind;  // "state", "end" or "input"
  std::string digest;
  long long at = 0;  // presents into the game, for "state"
};

struct Verdict {
  bool verified = false;
  long long score = 0;
  long long wave = 0;
  std::string board;
  long long presents = 0;
  long long start = 0;  // the game's first present in its recording
  std::string reason;   // rejected: why
  std::string gameKey;  // verified: hash of the input the game was played with
  // Verified: what identifies the game. A game that has any of an earlier
  // run's marks is a copy of it.
  std::vector<GameMark> marks;
  // Verified: the state and end marks of the games its recording completes
  // before its own. Anyone may replay those from the recording once it is
  // served: each is entered later only under this run's initials.
  std::vector<GameMark> earlierMarks;
};

// An earlier game's marks as game_marks keeps them: at a present below 0,
// apart from every entered game's.
std::vector<GameMark> AsEarlierGameMarks(const std::vector<GameMark>& marks);

// The queue as the database has it, for the server's metrics and health.
struct QueueFacts {
  long long queued = 0;
  long long verified = 0;
  long long rejected = 0;
  long long held = 0;  // waiting for the operator
  long long oldestQueuedAgeMs = 0;  // 0 when none is queued
};

enum class FinishResult { Done, ClaimLost, DuplicateGame };

struct FinishOutcome {
  FinishResult result = FinishResult::Done;
  long long duplicateOf = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // Applies the versioned migrations this program knows and the database
  // does not have yet; several servers may start at once.
  virtual void Migrate() = 0;
  // Adds a queued run unless it repeats one or its sender is past `limits`,
  // checked in the same transaction. A run with no clientKey (sender
  // unknown) is not held to them: it would count against every other such.
  virtual InsertResult Insert(const NewRun& run, const SubmitLimits& limits) = 0;
  InsertResult Insert(const NewRun& run) { return Insert(run, SubmitLimits()); }
  virtual std::optional<RunInfo> Get(long long id) = 0;
  virtual std::optional<std::string> Recording(long long id) = 0;
  // Verified runs of the board, highest score first (then the earlier run).
  virtual std::vector<RunInfo> Top(const std::string& board, int limit) = 0;
  // The boards with verified runs, from their summary.
  virtual std::vector<std::string> Boards() = 0;
  // Claims a queued run whose claim is free or has lapsed and whose wait is
  // over, for `leaseMs`: the oldest of a sender holding fewer than half of
  // the claims in flight, or else the oldest. A lapsed claim counts as a fault.
  virtual std::optional<Claim> ClaimNext(const std::string& token, long long leaseMs) = 0;
  // Enters the verdict if the claim is still this worker's. A verified game
  // that has a mark of an earlier run (removed ones too) is rejected as a
  // copy of the earliest such run, and so is one that an earlier run's
  // recording completes before its own game, unless sent under that run's
  // initials; else its marks and its earlier games' are kept, in the same
  // transaction, and its board counted.
  virtual FinishOutcome Finish(const Claim& claim, const Verdict& verdict) = 0;
  // Gives a claim back to the queue at once, not counted as a try (the worker is stopping).
  virtual void Release(const Claim& claim) = 0;
  // After a fault of the server: the run waits `waitMs` before its next
  // claim, one more fault counted; or, `hold`, it waits for the operator.
  virtual void PutBack(const Claim& claim, long long waitMs, bool hold) = 0;
  // Held runs (all, or the one `id`) back to the queue with no faults
  // counted; how many.
  virtual long long Requeue(std::optional<long long> id) = 0;
  // Removes the recordings of runs rejected more than `ageMs` ago, keeping
  // their rows and verdicts; how many.
  virtual long long PruneRejected(long long ageMs) = 0;
  // Extends a claim still this worker's to `leaseMs` from now; false when it is not.
  virtual bool Renew(const Claim& claim, long long leaseMs) = 0;
  // Removes the run; a verified one's marks stay, with its recording's.
  virtual bool Remove(long long id) = 0;
  virtual QueueFacts Facts() = 0;
};

// The reason a copy of run `first`'s game is refused with: kCopyOf and the id.
inline constexpr std::string_view kCopyOf = "copy of run ";
std::string CopyReason(long long first);

// `url`: "sqlite:PATH" or "postgresql://..." (also "postgres://...").
// Throws StoreUnavailable when it cannot connect, std::invalid_argument on a bad URL.
std::unique_ptr<Store> OpenStore(const std::string& url);
std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url);
// PostgreSQL's texts of the table's two reads ($1 board, $2 limit; none), as
// the store sends them: the planner's test reads their plans.
std::string PostgresTopQuery();
std::string PostgresBoardsQuery();

}  // namespace zo::scores
