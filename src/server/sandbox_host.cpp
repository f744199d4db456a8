/*
 * Holds the sandbox host's main loop and the line protocol between server and host. EncodeRequest
 * writes one request a line; RunSandboxHost reads it from standard input and decodes it. The host
 * then builds a Landlock ruleset for the child, runs the child through RunLimited, and kills
 * whatever the child left in the pid namespace. Finally it writes EncodeAnswer's text to standard
 * output, which DecodeAnswer parses. Escape and Unescape keep every field free of whitespace, so
 * Fields can split a line on it exactly.
 */
#include "server/sandbox_host.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "server/sandbox_child.h"
#include "shell/replace_file.h"

// Debian 12's kernel headers stop at Landlock's second version; a later
// kernel's truncate right is asked for only where the kernel has it.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace zo::scores {

namespace {

std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Only printable ASCII other than '%' passes through unchanged. A space becomes %20, so no
    // field ever holds whitespace.
    if (u > ' ' && u < 0x7F && c != '%') {
      out += c;
    } else {
      out += {'%', hex[u >> 4], hex[u & 15]};
    }
  }
  return out.empty() ? "%" : out;  // "%" alone: the empty field
}

bool Unescape(const std::string& field, std::string& out) {
  out.clear();
  // The lone "%" is how Escape writes the empty string, so it is handled before the loop.
  if (field == "%") return true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // A '%' needs two hex digits after it; a trailing "%4" or a "%zz" rejects the whole field.
    if (i + 2 >= field.size() || !std::isxdigit(static_cast<unsigned char>(field[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(field[i + 2]))) {
      return false;
    }
    out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return true;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

// Kills every process of this pid namespace but its init and the host, and
// waits until they are gone (bounded). kill(-1) reaches no process outside
// the namespace.
void KillLeftovers() {
  for (int i = 0; i < 10000; ++i) {
    // This host's exited children are reaped first, since a zombie still answers kill(-1) and
    // would keep ESRCH from coming.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // ESRCH means no other process is left to signal. The cap is 10000 rounds of 500 µs, about
    // five seconds of sleep in all.
    if (kill(-1, SIGKILL) != 0 && errno == ESRCH) return;
    usleep(500);
  }
}

}  // namespace

int MakeRuleset(const std::string& workDir, const std::string& programFolder) {
  // With LANDLOCK_CREATE_RULESET_VERSION the call returns the kernel's Landlock ABI version; below
  // 1 there is no Landlock at all.
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return -1;
  // This takes every bit from the lowest up to MAKE_SYM, the first version's rights. Later rights
  // are added only for an ABI that knows them, because the kernel refuses a ruleset that handles
  // rights it does not know.
  __u64 all = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2) all |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) all |= LANDLOCK_ACCESS_FS_TRUNCATE;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = all;
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return -1;
  const __u64 fileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                           (abi >= 3 ? LANDLOCK_ACCESS_FS_TRUNCATE : 0);
  const auto allow = [&](const std::string& path, __u64 access) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Directory-only rights on a non-directory make the kernel reject the rule, so a file such as
    // /etc/ld.so.cache keeps only the file rights.
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= fileRights;
    // Masking with `all` drops rights this ABI does not handle, such as TRUNCATE below ABI 3.
    landlock_path_beneath_attr rule{access & all, fd};
    const bool added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return added;
  };
  const __u64 read = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  // Failures here are ignored, and a missing folder simply stays unreachable. Only the work
  // folder's rule is required.
  for (const std::string& folder : SystemFolders()) allow(folder, read);
  for (const char* path : {"/etc/ld.so.cache", "/proc"}) allow(path, read);
  allow(programFolder, read);
  allow("/dev", read | LANDLOCK_ACCESS_FS_WRITE_FILE);
  if (!allow(workDir, all)) {
    close(ruleset);
    return -1;
  }
  return ruleset;
}

// For example, limits 10, 20, 1000, 500, 64, work folder "/w x" and command "/bin/echo hi" give
// "10 20 1000 500 64 /w%20x /bin/echo hi\n".
std::string EncodeRequest(const SandboxLimits& l, const std::string& workDir, const std::vector<std::string>& command) {
  std::string line;
  for (const long long n : {static_cast<long long>(l.cpuSeconds), static_cast<long long>(l.wallSeconds),
                            l.addressSpaceBytes, l.fileSizeBytes, l.outputBytes}) {
    line += std::to_string(n);
    line += ' ';
  }
  line += Escape(workDir);
  for (const std::string& arg : command) {
    line += ' ';
    line += Escape(arg);
  }
  line += '\n';
  return line;
}

bool DecodeRequest(const std::string& line, SandboxLimits& l, std::string& workDir, std::vector<std::string>& command) {
  const std::vector<std::string> fields = Fields(line);
  // A request needs five numbers, the work folder and at least one command word, so command[0]
  // exists for the final check.
  if (fields.size() < 7) return false;
  long long numbers[5];
  for (int i = 0; i < 5; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtoll(fields[static_cast<std::size_t>(i)].c_str(), &end, 10);
    // Each number must fill its whole field, which `end` confirms, and lie within 0..2^48.
    if (*end != '\0' || numbers[i] < 0 || numbers[i] > (1LL << 48)) return false;
  }
  l.cpuSeconds = static_cast<int>(numbers[0]);
  l.wallSeconds = static_cast<int>(numbers[1]);
  l.addressSpaceBytes = numbers[2];
  l.fileSizeBytes = numbers[3];
  l.outputBytes = numbers[4];
  if (!Unescape(fields[5], workDir)) return false;
  command.assign(fields.size() - 6, {});
  for (std::size_t i = 6; i < fields.size(); ++i) {
    if (!Unescape(fields[i], command[i - 6])) return false;
  }
  // Both the work folder and the program must be absolute paths.
  return workDir.rfind('/', 0) == 0 && command[0].rfind('/', 0) == 0;
}

std::string EncodeAnswer(const SandboxResult& r) {
  char figures[256];
  // The last two figures are the byte lengths of out and err, which follow raw after the newline.
  // The escaped error and fault bring the header to ten fields. For example, out "ab" and err ""
  // end the header with "2 0 % %".
  std::snprintf(figures, sizeof figures, "%d %d %d %d %.6f %lld %zu %zu ", r.started ? 1 : 0, r.exitStatus, r.signal,
                r.wallTimeout ? 1 : 0, r.cpuSeconds, r.maxRssKiB, r.out.size(), r.err.size());
  return figures + Escape(r.error) + " " + Escape(r.fault) + "\n" + r.out + r.err;
}

bool DecodeAnswer(const std::string& text, SandboxResult& r) {
  const auto newline = text.find('\n');
  if (newline == std::string::npos) return false;
  const std::vector<std::string> fields = Fields(text.substr(0, newline));
  if (fields.size() != 10) return false;
  const auto outSize = std::strtoull(fields[6].c_str(), nullptr, 10);
  const auto errSize = std::strtoull(fields[7].c_str(), nullptr, 10);
  // The answer is false until outSize + errSize bytes follow the newline, which tells a partly
  // received answer from a whole one.
  if (text.size() - newline - 1 < outSize + errSize) return false;
  r.started = fields[0] == "1";
  r.exitStatus = std::atoi(fields[1].c_str());
  r.signal = std::atoi(fields[2].c_str());
  r.wallTimeout = fields[3] == "1";
  r.cpuSeconds = std::strtod(fields[4].c_str(), nullptr);
  r.maxRssKiB = std::atoll(fields[5].c_str());
  r.out = text.substr(newline + 1, outSize);
  r.err = text.substr(newline + 1 + outSize, errSize);
  Unescape(fields[8], r.error);
  Unescape(fields[9], r.fault);
  return true;
}

int RunSandboxHost() {
  // Only as bubblewrap starts it: the second process of its own pid
  // namespace, where killing every other process stays inside.
  if (getpid() != 2) {
    std::fputs("zenthopulas-scores: sandbox-host runs only inside the server's sandbox\n", stderr);
    return 2;
  }
  // The kernel kills the host when its parent dies, so no host outlives its bubblewrap.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  char* line = nullptr;
  std::size_t capacity = 0;
  // getline keeps the newline, which Fields drops as whitespace; end of input ends the host.
  while (getline(&line, &capacity, stdin) > 0) {
    ChildPlan plan;
    SandboxResult result;
    if (!DecodeRequest(line, plan.limits, plan.workDir, plan.argv)) {
      result.error = "the sandbox host cannot read its request";
      result.fault = result.error;
    } else if ((plan.ruleset = MakeRuleset(plan.workDir, FolderOf(plan.argv[0]))) < 0) {
      result.error = "the sandbox host cannot confine the command to its folder (Landlock)";
      result.fault = result.error;
    } else {
      result = RunLimited(plan, nullptr);
      // The ruleset was for the child alone; the host closes its descriptor and stays unconfined.
      close(plan.ruleset);
    }
    // This runs after every request, failed ones included, so the next command never meets the
    // last one's processes.
    KillLeftovers();
    // A failed write ends the loop, and the host returns 0.
    if (!WriteAll(1, EncodeAnswer(result))) break;
  }
  std::free(line);
  return 0;
}

}  // namespace zo::scores
