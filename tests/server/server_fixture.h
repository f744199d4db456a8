/*
 * Gives every server test a fresh temporary folder and a database of its own, chosen by the test's
 * parameter: a SQLite file inside the folder or a new database on the shared PostgreSQL. Start
 * launches a server on that database with extra command-line options. Submit posts a recording and
 * turns the reply into a run id. ZO_BACKENDS instantiates a suite once per backend, naming each
 * instance after it.
 */
#pragma once
// Every server test runs once with SQLite and once with PostgreSQL.
#include <gtest/gtest.h>

#include <filesystem>

#include "server_harness.h"

namespace zo::test {

class Backend : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder_ = FreshTempFolder("scores");
    db_ = GetParam() == "sqlite" ? "sqlite:" + folder_ + "/scores.sqlite" : SharedPostgres().NewDatabase();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  ServerProcess Start(std::vector<std::string> extra = {}) { return StartServer({db_, std::move(extra), {}}); }

  // Submits and returns the run's id (0 when refused).
  static long long Submit(const ServerProcess& server, const std::string& recording,
                          const std::string& initials = "ABC") {
    const Reply r = server.Post("/api/runs?initials=" + initials, recording);
    // Any status other than 202 gives 0, so callers check the id with ASSERT_GT before waiting on
    // it.
    return r.status == 202 ? r.json["id"].get<long long>() : 0;
  }

  std::string folder_;
  std::string db_;
};

#define ZO_BACKENDS(Suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgresql"), \
                           [](const auto& info) { return info.param; })

}  // namespace zo::test
