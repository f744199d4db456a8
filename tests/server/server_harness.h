#pragma once
// What the server tests share: a real PostgreSQL in a temporary folder, the
// server as a separate process on a loopback port, an HTTP client, and
// recordings made from the runner's own scripts.
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zo::test {

std::string FreshTempFolder(const std::string& name);
// Runs a program to its end; its exit status. `out` gets its standard output.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// A PostgreSQL server of its own, started on first use, run as an
// unprivileged user when the tests run as root; stopped at exit.
struct Postgres {
  std::string root;  // its folder; the socket is there too
  bool running = false;
  void Start();  // pg_ctl start (the first call also runs initdb)
  void Stop();   // pg_ctl stop -m fast
  std::string NewDatabase();  // a fresh database's URL
};
Postgres& SharedPostgres();

struct Reply {
  int status = 0;  // 0: no answer
  std::string body;
  nlohmann::json json;
  std::string header(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ServerProcess {
  pid_t pid = -1;
  std::string url;  // http://127.0.0.1:PORT
  int port = 0;
  std::string log;     // its standard error, in a file
  std::string folder;  // the log's and its replays' folder, removed with it

  Reply Get(const std::string& path) const;
  Reply Post(const std::string& path, const std::string& body) const;
  Reply Delete(const std::string& path, const std::string& token) const;
  // Any request, with headers of the test's own.
  Reply Send(const std::string& method, const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body = "") const;
  // Polls the run until it is verified or rejected (bounded); its last state.
  nlohmann::json WaitFinal(long long id, int seconds = 120) const;
  void Kill(int signal);  // and reaps it
  void Stop();            // SIGTERM, reaped
  void Wait();            // reaps it once it ends by itself
  long long PeakRssKiB() const;
  ServerProcess() = default;
  ServerProcess(ServerProcess&& other) noexcept;
  ServerProcess& operator=(ServerProcess&&) = delete;
  ~ServerProcess();
};

struct ServerStart {
  std::string db;
  std::vector<std::string> extra;  // more options
  std::optional<long long> fileSizeLimit;  // RLIMIT_FSIZE for the whole server
};

// Starts `zenthopulas-scores serve` on 127.0.0.1 with a free port, no rate
// limits unless `extra` sets them, and waits until it listens.
ServerProcess StartServer(const ServerStart& start);

// Whether any process has `pid` as its parent; waiting (bounded) for one.
bool HasChild(pid_t pid);
bool WaitForChild(pid_t pid);

// A runner in `folder` that runs the shell commands `beforeReplay` before
// each replay (its folder, which the sandbox shows read-only, is $here),
// then is the real runner; its path. RunnerOption names the server option
// for it. The sandbox lets a replay make no process: only the shell's own
// commands run there, no sleep or dirname.
std::string RunnerDouble(const std::string& folder, const std::string& beforeReplay);
// Shell commands that take the replay's time until its processor limit.
inline constexpr const char* kSpin = "while :; do :; done";
std::string RunnerOption();

// Starts `zenthopulas-scores work` (no listener) and waits until its log
// says it verifies.
ServerProcess StartWork(const ServerStart& start);

// The first column of the one row `sql` gives in the database `db` (a
// sqlite: or postgresql: URL), read by the test itself; -1 when none.
long long QueryNumber(const std::string& db, const std::string& sql);
// Runs statements on the database (one or more, no answer); false on a failure.
bool ExecSql(const std::string& db, const std::string& sql);

// The options that make a server replay with a runner that spins before
// each replay until its processor time runs out (kSpin, beside a copy of
// the real one in `folder`/slow).
std::vector<std::string> SlowRunnerOptions(const std::string& folder);

// Recordings.
std::string RecordingHeader(const std::string& version = "1.0.0", int variant = -1);
// The runner's scripted whole game (tests/web/scripts/whole-game.txt) as a
// recording, every event `shift` presents later: the same game each time, so
// a copy of the first to the table.
std::string WholeGameRecording(int shift = 0);
// A game of its own for every `n` from 0 to 200 at least: the whole game's
// events from present 100 on `n` presents later, cut off by Escape.
std::string DistinctGame(int n);
// The same game's script recorded by the runner (--record).
std::string RunnerRecording();
// The real-window recording (tests/web/scripts/recorded-game.txt).
std::string WindowRecording();
// What the runner's own --summary says of the kept game, or null.
nlohmann::json RunnerKeptGame(const std::string& recording);

}  // namespace zo::test
