#pragma once
// The schema, as numbered steps. A database records the steps it has had
// (table schema_migrations); at start the server applies the ones it lacks,
// in order, each in its own transaction. Steps are never edited once
// released: a change is a new step.
#include <string>
#include <vector>

namespace zo::scores {

struct Migration {
  int version;
  std::string sql;  // one or more statements
};

std::vector<Migration> SqliteMigrations();
std::vector<Migration> PostgresMigrations();

}  // namespace zo::scores
