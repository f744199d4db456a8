#pragma once
// The schema, as numbered steps. A database records the steps it has had
// (table schema_migrations); at start the server applies the ones it lacks,
// in order, each in its own transaction. Steps are never edited once
// released: a change is a new step.
#include <string>
#include <vector>

namespace zo::scores {

// A text of the runs table's definition and what it becomes.
struct TableEdit {
  std::string from;
  std::string to;
};

struct Migration {
  int version;
  std::string sql;  // one or more statements
  // SQLite only: edits of the runs table's own definition, made before `sql`
  // by building the table anew and copying its rows (SQLite cannot alter a
  // CHECK in place).
  std::vector<TableEdit> runsTableEdits = {};
};

std::vector<Migration> SqliteMigrations();
std::vector<Migration> PostgresMigrations();

}  // namespace zo::scores
