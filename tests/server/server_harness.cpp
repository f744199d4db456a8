/*
 * Runs the pieces the server tests need as real processes and files. A private PostgreSQL cluster
 * is created once in a temp folder and started with pg_ctl. The server binary is forked with
 * pipes, and its first stdout line gives the port the kernel picked. Each HTTP call uses a fresh
 * httplib client whose result becomes a Reply. Recordings are built by shifting the presents of a
 * script file, the simulator runner records or replays them, and sqlite: or PostgreSQL URLs are
 * queried directly. SharedPostgres is one per process; its first Start registers an atexit
 * cleanup, and a ServerProcess kills its child and deletes its folder when destroyed.
 */
#include "server_harness.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <pwd.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zo::test {

// Runs a program to its end; its status. `out` gets its standard output.
int RunProgram(const std::vector<std::string>& args, std::string* out) {
  // The pipe carries the child's stdout back; if it cannot be made, -1 is returned before any
  // fork.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  // In the child, fd 1 becomes the write end and both original ends are closed, so fd 1 is the
  // child's only reference to the pipe.
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH, which lets the first argument be a bare name such as runuser; 127 is
    // the exit code if exec fails.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end-of-file once the child exits.
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

constexpr const char* kPgBin = "/usr/lib/postgresql/15/bin/";

// As root, PostgreSQL runs as nobody.
std::vector<std::string> AsPostgresUser(std::vector<std::string> args) {
  // PostgreSQL refuses to run as root, so under root every initdb and pg_ctl call is prefixed to
  // run as nobody.
  if (geteuid() == 0) args.insert(args.begin(), {"runuser", "-u", "nobody", "--"});
  return args;
}

// atexit handler: stops the cluster only if it is marked running, then deletes its whole folder.
void StopSharedPostgres() {
  Postgres& pg = SharedPostgres();
  if (pg.running) pg.Stop();
  if (!pg.root.empty()) std::filesystem::remove_all(pg.root);
}

// A new client per request, with a 10 s connect timeout and a 60 s read timeout.
httplib::Client Client(const ServerProcess& server) {
  httplib::Client client("127.0.0.1", server.port);
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(60, 0);
  return client;
}

// A failed result (no connection, timeout) leaves status 0 and empty fields. A body that is not
// JSON parses to a discarded value instead of throwing.
Reply ToReply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.body = result->body;
  reply.json = nlohmann::json::parse(result->body, nullptr, false);
  for (const auto& [name, value] : result->headers) reply.headers.emplace_back(name, value);
  return reply;
}

}  // namespace

std::string FreshTempFolder(const std::string& name) {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  std::string path = std::filesystem::temp_directory_path().string() + "/zo-" + name + "-XXXXXX";
  if (!mkdtemp(path.data())) throw std::runtime_error("mkdtemp");
  return path;
}

// A file that cannot be opened yields an empty string rather than an exception.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The temporary stream truncates the file and is flushed and closed at the end of the statement.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A function-local static: one cluster object per process, built on first call.
Postgres& SharedPostgres() {
  static Postgres pg;
  return pg;
}

void Postgres::Start() {
  // An empty root marks the first Start; later restarts reuse the existing data folder without
  // initdb.
  if (root.empty()) {
    root = FreshTempFolder("pg");
    // Under root the folder is handed to nobody so that initdb, run as nobody, can create data
    // inside it.
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || chown(root.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw std::runtime_error("chown");
    }
    // Trust authentication with superuser zo means connections need no password; no-sync skips
    // disk flushes.
    if (RunProgram(AsPostgresUser({std::string(kPgBin) + "initdb", "-D", root + "/data", "-A", "trust", "-U", "zo",
                                   "-E", "UTF8", "--locale=C", "--no-sync"}),
                   nullptr) != 0) {
      throw std::runtime_error("initdb failed");
    }
    // Registered once, because root is no longer empty on any later Start.
    std::atexit(StopSharedPostgres);
  }
  // -k puts the Unix socket in root, and an empty listen_addresses opens no TCP port; up to 300
  // connections allow many servers at once.
  const std::string options = "-k " + root + " -c listen_addresses='' -c fsync=off -c max_connections=300";
  // -w waits up to 120 s for readiness; on failure the server's log goes into the exception.
  if (RunProgram(AsPostgresUser({std::string(kPgBin) + "pg_ctl", "-D", root + "/data", "-l", root + "/log", "-w",
                                 "-t", "120", "-o", options, "start"})) != 0) {
    throw std::runtime_error("pg_ctl start failed: " + ReadText(root + "/log"));
  }
  running = true;
}

// The stop's exit status is ignored; running is cleared either way.
void Postgres::Stop() {
  RunProgram(AsPostgresUser({std::string(kPgBin) + "pg_ctl", "-D", root + "/data", "-m", "fast", "-w", "-t", "120",
                             "stop"}));
  running = false;
}

std::string Postgres::NewDatabase() {
  if (!running) Start();
  // The pid plus a per-process counter gives a unique name, for example pid 4242 on its second
  // call makes scores4242_2.
  static int count = 0;
  const std::string name = "scores" + std::to_string(getpid()) + "_" + std::to_string(++count);
  // A host value that is a folder path makes libpq connect through the Unix socket there.
  const std::string admin = "host=" + root + " dbname=postgres user=zo";
  PGconn* conn = PQconnectdb(admin.c_str());
  PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
  // If the connection failed, PQexec gives no result and PQresultStatus reports an error, so this
  // still throws.
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("CREATE DATABASE failed");
  // The URL has an empty host part, and its host parameter points at the socket folder.
  return "postgresql://zo@/" + name + "?host=" + root;
}

// Header names compare case-insensitively; the first match wins, and an absent header gives an
// empty string.
std::string Reply::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

Reply ServerProcess::Get(const std::string& path) const { return ToReply(Client(*this).Get(path)); }

Reply ServerProcess::Post(const std::string& path, const std::string& body) const {
  // What curl --data-binary sends: the server must take it as the recording, not as a form.
  return ToReply(Client(*this).Post(path, body, "application/x-www-form-urlencoded"));
}

Reply ServerProcess::Delete(const std::string& path, const std::string& token) const {
  httplib::Headers headers;
  // With an empty token no Authorization header is sent.
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return ToReply(Client(*this).Delete(path, headers));
}

Reply ServerProcess::Send(const std::string& method, const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          const std::string& body) const {
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.body = body;
  for (const auto& [name, value] : headers) request.set_header(name, value);
  // text/plain is set only when there is a body, so body-less requests carry no Content-Type from
  // here.
  if (!body.empty()) request.set_header("Content-Type", "text/plain");
  return ToReply(Client(*this).send(request));
}

// Polls every 100 ms. It returns the first 200 answer whose state is not "queued". When time runs
// out it returns the last 200 body, or null if none came.
nlohmann::json ServerProcess::WaitFinal(long long id, int seconds) const {
  nlohmann::json last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const Reply r = Get("/api/runs/" + std::to_string(id));
    if (r.status == 200) {
      last = r.json;
      if (last["state"] != "queued") return last;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return last;
}

// pid at or below 0 means never started or already reaped. Resetting it after waitpid makes later
// Kill, Stop or destructor calls do nothing.
void ServerProcess::Kill(int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void ServerProcess::Stop() { Kill(SIGTERM); }

void ServerProcess::Wait() {
  // Blocks until the child exits by itself.
  if (pid > 0) waitpid(pid, nullptr, 0);
  pid = -1;
}

// VmHWM is the peak resident set in kB; atoll skips the padding, so "VmHWM:   12345 kB" gives
// 12345. Once the process has been reaped the file is gone and -1 is returned.
long long ServerProcess::PeakRssKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// The source's pid and folder are cleared so its destructor neither kills the moved child nor
// deletes the moved folder.
ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : pid(other.pid), url(std::move(other.url)), port(other.port), log(std::move(other.log)),
      folder(std::move(other.folder)) {
  other.pid = -1;
  other.folder.clear();
}

ServerProcess::~ServerProcess() {
  Kill(SIGKILL);
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

namespace {

// Starts the server program with `args`, its standard error in a log file;
// `out` gets the read end of its standard output.
ServerProcess Spawn(const ServerStart& start, std::vector<std::string> args, int& outFd) {
  // The folder is made before fork so the log path and --temp exist for the child.
  ServerProcess server;
  const std::string folder = FreshTempFolder("server");
  server.folder = folder;
  server.log = folder + "/server.log";
  // --db and --temp follow the caller's fixed arguments, and start.extra comes last on the command
  // line.
  args.insert(args.end(), {"--db", start.db, "--temp", folder});
  for (const std::string& a : start.extra) args.push_back(a);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    // Opened in the child, so only the server's stderr goes to the log.
    const int log = open(server.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, 2);
    close(out[0]);
    close(out[1]);
    // Soft and hard limits are equal, so the server cannot raise them. Set before exec, they are
    // inherited by the server.
    if (start.fileSizeLimit) {
      const rlimit limit = {static_cast<rlim_t>(*start.fileSizeLimit), static_cast<rlim_t>(*start.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a full path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent keeps only the read end; the caller owns outFd and must close it.
  close(out[1]);
  server.pid = pid;
  outFd = out[0];
  return server;
}

}  // namespace

// Port 0 lets the kernel choose a free port, which the server reports on its first line.
ServerProcess StartServer(const ServerStart& start) {
  int out = -1;
  ServerProcess server = Spawn(start,
                               {ZO_SCORES_PATH, "serve", "--listen", "127.0.0.1:0", "--submit-rate", "0",
                                "--read-rate", "0", "--max-queued", "0"},
                               out);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Reads until the first newline or 120 s. The 500 ms poll lets the deadline be rechecked, and
  // end-of-file (the server died) stops early.
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd = {out, POLLIN, 0};
    if (poll(&fd, 1, 500) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out);
  const auto colon = text.rfind(':');
  if (text.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
    // Throwing here destroys server, which kills the child and removes its folder.
    throw std::runtime_error("the server did not start: " + ReadText(server.log));
  }
  server.port = std::atoi(text.c_str() + colon + 1);
  server.url = "http://127.0.0.1:" + std::to_string(server.port);
  return server;
}

// Scans every /proc entry's stat. The command name sits in parentheses and may itself contain
// spaces or parentheses, so parsing starts after the last ')', where state and parent pid come
// next. Entries that are not processes have no stat and are skipped.
bool HasChild(pid_t pid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid) return true;
  }
  return false;
}

// Polls every 50 ms for up to 60 s, then reports a final check.
bool WaitForChild(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HasChild(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return HasChild(pid);
}

std::string RunnerDouble(const std::string& folder, const std::string& beforeReplay) {
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(ZO_SIM_PATH, folder + "/runner");
  const std::string path = folder + "/runner-double";
  WriteText(path, "#!/bin/sh\nhere=\"${0%/*}\"\ncase \"$*\" in *--replay*) " + beforeReplay +
                      ";; esac\nexec \"$here/runner\" \"$@\"\n");
  // The script must be executable for the server to run it.
  chmod(path.c_str(), 0755);
  return path;
}

// Picks the runner option matching this build's display variant.
std::string RunnerOption() { return ZO_FIXED_SCALE_DISPLAY ? "--runner-fixed" : "--runner-scaled"; }

ServerProcess StartWork(const ServerStart& start) {
  int out = -1;
  // The worker's stdout is not needed, so its read end is closed at once.
  ServerProcess worker = Spawn(start, {ZO_SCORES_PATH, "work"}, out);
  close(out);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls the log every 20 ms for " verifying, ". If the child exits first (reaped by WNOHANG) or
  // 120 s pass, pid is cleared before throwing.
  while (ReadText(worker.log).find(" verifying, ") == std::string::npos) {
    int status = 0;
    if (waitpid(worker.pid, &status, WNOHANG) == worker.pid || std::chrono::steady_clock::now() > deadline) {
      worker.pid = -1;
      throw std::runtime_error("work did not start: " + ReadText(worker.log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return worker;
}

long long QueryNumber(const std::string& db, const std::string& sql) {
  long long value = -1;
  // The 7-character "sqlite:" prefix is stripped, so "sqlite:/tmp/x/scores.sqlite" opens
  // /tmp/x/scores.sqlite. It is opened read-only with a 10 s busy timeout while the server may
  // hold a lock, and only the first row's first column is read.
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str() + 7, &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(handle, 10000);
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return value;
  }
  PGconn* conn = PQconnectdb(db.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  // For PostgreSQL, exactly one non-null row is required; anything else leaves -1.
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0)) {
    value = std::atoll(PQgetvalue(r, 0, 0));
  }
  PQclear(r);
  PQfinish(conn);
  return value;
}

bool ExecSql(const std::string& db, const std::string& sql) {
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* handle = nullptr;
    // sqlite3_exec runs every statement in the string. For PostgreSQL only a command result
    // counts, so a SELECT returns false.
    bool done = sqlite3_open(db.c_str() + 7, &handle) == SQLITE_OK &&
                sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return done;
  }
  PGconn* conn = PQconnectdb(db.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!done) std::fprintf(stderr, "%s", PQerrorMessage(conn));
  PQclear(r);
  PQfinish(conn);
  return done;
}

std::vector<std::string> SlowRunnerOptions(const std::string& folder) {
  // A server option naming the runner variant, then the path of a runner double that spins before
  // each replay.
  return {RunnerOption(), RunnerDouble(folder + "/slow", kSpin)};
}

std::string RecordingHeader(const std::string& version, int variant) {
  // The default of -1 means this build's own display variant.
  if (variant < 0) variant = ZO_FIXED_SCALE_DISPLAY;
  return "zenthopulas-recording 1\nversion " + version + "\nfixedScaleDisplay " + std::to_string(variant) +
         "\nzo.cfg missing\nzo.dat missing\n";
}

namespace {

// The whole game's script as recording lines, each event's present changed
// by `move` (none: the line is left out).
std::string WholeGameEvents(const std::function<std::optional<long long>(long long)>& move) {
  // Blank lines, '#' comments and any line mentioning escape are skipped. The first field is the
  // present, and the rest of the line, leading space included, is kept as is; a non-numeric first
  // field makes stoll throw.
  std::istringstream script(ReadText(std::string(ZO_SOURCE_DIR) + "/tests/web/scripts/whole-game.txt"));
  std::string events, line;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '#' || line.find("escape") != std::string::npos) continue;
    const auto space = line.find(' ');
    if (const auto present = move(std::stoll(line.substr(0, space)))) {
      events += std::to_string(*present) + line.substr(space) + "\n";
    }
  }
  return events;
}

}  // namespace

std::string WholeGameRecording(int shift) {
  // Every present moves by shift and the end follows at 3000 + shift; with shift 5, an event at
  // 120 becomes 125 and the end is at 3005.
  return RecordingHeader() + WholeGameEvents([shift](long long p) { return p + shift; }) +
         std::to_string(3000 + shift) + " end\n";
}

std::string DistinctGame(int n) {
  // Presents below 100 stay, those from 2400 are dropped, and the rest move by n. With n 3, 150
  // becomes 153, Escape lands at 2403 and the end at 3603.
  const auto move = [n](long long p) -> std::optional<long long> {
    if (p >= 2400) return std::nullopt;
    return p < 100 ? p : p + n;
  };
  return RecordingHeader() + WholeGameEvents(move) + std::to_string(2400 + n) + " tap escape\n" +
         std::to_string(3600 + n) + " end\n";
}

std::string RunnerRecording() {
  const std::string folder = FreshTempFolder("record");
  // Records 3000 frames of the script; the runner's exit status is not checked, and a missing file
  // yields an empty recording.
  RunProgram({ZO_SIM_PATH, "--input", std::string(ZO_SOURCE_DIR) + "/tests/web/scripts/whole-game.txt", "--record",
              folder + "/rec.txt", "--frames", "3000", "--dir", folder});
  const std::string recording = ReadText(folder + "/rec.txt");
  std::filesystem::remove_all(folder);
  return recording;
}

std::string WindowRecording() { return ReadText(std::string(ZO_SOURCE_DIR) + "/tests/web/scripts/recorded-game.txt"); }

nlohmann::json RunnerKeptGame(const std::string& recording) {
  const std::string folder = FreshTempFolder("runner");
  WriteText(folder + "/rec.txt", recording);
  // The runner of the recording's display variant: this build's, or the other one beside it.
  const bool own = recording.find("fixedScaleDisplay " + std::to_string(ZO_FIXED_SCALE_DISPLAY)) != std::string::npos;
  std::string out;
  RunProgram({own ? ZO_SIM_PATH : ZO_OTHER_SIM_PATH, "--replay", folder + "/rec.txt", "--summary", "--dir", folder}, &out);
  std::filesystem::remove_all(folder);
  nlohmann::json kept;
  std::istringstream lines(out);
  std::string line;
  // Each summary line is parsed as JSON; the last object with kept true wins, and null is returned
  // if none has it.
  while (std::getline(lines, line)) {
    const auto game = nlohmann::json::parse(line, nullptr, false);
    if (game.is_object() && game.value("kept", false)) kept = game;
  }
  return kept;
}

}  // namespace zo::test
