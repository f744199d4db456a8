/*
 * Gives each database dialect its list of numbered schema steps. Both lists are built from one
 * schema text, which differs only in the id column's type and the byte column's type. There is one
 * step, version 1: the runs table, its partial indexes, and the recordings table, whose rows are
 * deleted along with their run.
 */
#include "server/migrations.h"

namespace zo::scores {

namespace {

// The first schema, in either dialect: `id` and `blob` differ.
std::string FirstSchema(const std::string& id, const std::string& blob) {
  // The queue index holds only queued runs. The table index orders verified runs by board, then by
  // score from high to low, then by id, so an equal score lists the lower id first. The UNIQUE
  // recording_key lets the database refuse a second copy of the same canonical recording.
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

}  // namespace

std::vector<Migration> SqliteMigrations() {
  // SQLite uses AUTOINCREMENT, so the id of a deleted run is not given out again.
  return {{1, FirstSchema("INTEGER PRIMARY KEY AUTOINCREMENT", "BLOB")}};
}

std::vector<Migration> PostgresMigrations() {
  // PostgreSQL takes its ids from the sequence that BIGSERIAL creates, and stores the bytes as
  // BYTEA.
  return {{1, FirstSchema("BIGSERIAL PRIMARY KEY", "BYTEA")}};
}

}  // namespace zo::scores
