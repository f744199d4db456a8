#include "server/store/migrations.h"

namespace zo::scores {

namespace {

// The first schema, in either dialect: `id` and `blob` differ.
std::string FirstSchema(const std::string& id, const std::string& blob) {
  return "CREATE TABLE runs ("
         " id " + id + ","
         " initials TEXT NOT NULL,"
         " state TEXT NOT NULL CHECK (state IN ('queued', 'verified', 'rejected')),"
         " submitted_ms BIGINT NOT NULL,"
         " finished_ms BIGINT,"
         " score BIGINT, wave BIGINT, board TEXT, presents BIGINT, reason TEXT,"
         " claimed_score BIGINT,"
         " recording_key TEXT NOT NULL UNIQUE,"
         " game_key TEXT UNIQUE,"
         " claim_token TEXT, claimed_until_ms BIGINT,"
         " attempts INTEGER NOT NULL DEFAULT 0);"
         "CREATE INDEX runs_queue ON runs (id) WHERE state = 'queued';"
         "CREATE INDEX runs_table ON runs (board, score DESC, id) WHERE state = 'verified';"
         "CREATE TABLE recordings ("
         " run_id BIGINT PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,"
         " bytes " + blob + " NOT NULL);";
}

// Games known by their marks, and the boards' summary; the same in either
// dialect. A mark is a digest of a verified game: its state `at_present`
// presents into it ('state'), the state it ended in ('end'), the input it was
// played with ('input'), or a removed run's canonical recording
// ('recording'); at_present is 0 but for 'state'. A game the run's
// recording completes before its own keeps its 'state' and 'end' marks at
// -at_present - 1 (AsEarlierGameMarks). Marks name the run they came from
// and stay when it is removed, so its game stays refused. The runs verified
// before marks existed keep their input as one.
constexpr const char* kGameMarks =
    "CREATE TABLE game_marks ("
    " kind TEXT NOT NULL CHECK (kind IN ('state', 'end', 'input', 'recording')),"
    " digest TEXT NOT NULL,"
    " at_present BIGINT NOT NULL,"
    " run_id BIGINT NOT NULL,"
    " PRIMARY KEY (kind, digest, at_present));"
    "INSERT INTO game_marks (kind, digest, at_present, run_id)"
    " SELECT 'input', game_key, 0, id FROM runs WHERE game_key IS NOT NULL;"
    "CREATE TABLE boards (board TEXT PRIMARY KEY, runs BIGINT NOT NULL);"
    "INSERT INTO boards (board, runs) SELECT board, COUNT(*) FROM runs WHERE state = 'verified' GROUP BY board;";

// Each verified game's first present in its recording, so that a watcher
// can be shown it without first searching the recording for it.
constexpr const char* kGameStart = "ALTER TABLE runs ADD COLUMN start_present BIGINT;";

constexpr const char* kThreeStates = "CHECK (state IN ('queued', 'verified', 'rejected'))";
constexpr const char* kFourStates = "CHECK (state IN ('queued', 'held', 'verified', 'rejected'))";

// Held runs, faults of the server counted per run with a wait before the
// next try, each run's sender (for the limits counted in the database), and
// rejected runs' recordings pruned: the same in either dialect.
const char* kQueueSchema =
    "ALTER TABLE runs ADD COLUMN client TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN client_key TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN faults INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN not_before_ms BIGINT NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN pruned_ms BIGINT;"
    "CREATE INDEX runs_client ON runs (client_key, submitted_ms);"
    "CREATE INDEX runs_in_flight ON runs (client_key) WHERE state = 'queued' AND claim_token IS NOT NULL;"
    "CREATE INDEX runs_unpruned ON runs (finished_ms) WHERE state = 'rejected' AND pruned_ms IS NULL;";

}  // namespace

std::vector<Migration> SqliteMigrations() {
  return {{1, FirstSchema("INTEGER PRIMARY KEY AUTOINCREMENT", "BLOB")},
          {2, kGameMarks},
          {3, kQueueSchema, {{kThreeStates, kFourStates}}},
          {4, kGameStart}};
}

std::vector<Migration> PostgresMigrations() {
  return {{1, FirstSchema("BIGSERIAL PRIMARY KEY", "BYTEA")},
          {2, kGameMarks},
          {3, std::string("ALTER TABLE runs DROP CONSTRAINT runs_state_check;"
                          "ALTER TABLE runs ADD CONSTRAINT runs_state_check ") +
                  kFourStates + ";" + kQueueSchema},
          {4, kGameStart}};
}

}  // namespace zo::scores
