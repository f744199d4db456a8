/*
 * Turns zenthopulas-scores' arguments into a ScoresCommand. The first argument picks the verb, and
 * each verb builds a map from option name to a Setter, a closure bound to one field of the local
 * `command`. ReadOptions walks the remaining arguments, passing each option's following argument
 * to its setter and collecting plain arguments. The verb then checks what setters cannot: required
 * options, positional values and rules across options. The setters hold references into `command`,
 * so they are used only before it is returned.
 */
#include "server/scores_options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace zo::scores {

namespace {

// Only a whole base-10 integer within [min, max] is accepted. from_chars refuses leading spaces
// and '+', and the end check refuses "12x". For example, with 0..256, "0" passes and "257" fails.
bool Number(const std::string& text, long long min, long long max, long long& out) {
  long long value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

using Setter = std::function<bool(const std::string&)>;

// The closure keeps a reference to target, which must outlive the map holding it.
Setter Int(long long& target, long long min, long long max) {
  return [&target, min, max](const std::string& v) { return Number(v, min, max, target); };
}
// The value is range-checked as long long before narrowing, so no out-of-range value reaches the
// int cast.
Setter SmallInt(int& target, long long min, long long max) {
  return [&target, min, max](const std::string& v) {
    long long n = 0;
    if (!Number(v, min, max, n)) return false;
    target = static_cast<int>(n);
    return true;
  };
}
// Only whole numbers from 0 to 1000000 are accepted; "2.5" fails Number.
Setter Rate(double& target) {
  return [&target](const std::string& v) {
    long long n = 0;
    if (!Number(v, 0, 1000000, n)) return false;
    target = static_cast<double>(n);
    return true;
  };
}
// The value is stored even when empty, but an empty one is reported as bad.
Setter Text(std::string& target) {
  return [&target](const std::string& v) {
    target = v;
    return !v.empty();
  };
}
// Repeatable: each value one more network.
Setter Networks(std::vector<Cidr>& target) {
  // A value that is not a network adds nothing and fails the option.
  return [&target](const std::string& v) {
    const auto network = ParseCidr(v);
    if (network) target.push_back(*network);
    return network.has_value();
  };
}
// target changes only when the URL parses.
Setter Url(ServerUrl& target) {
  return [&target](const std::string& v) {
    const auto url = ParseServerUrl(v);
    if (url) target = *url;
    return url.has_value();
  };
}

// Reads "--name value" pairs and `positionals` plain arguments (or, with
// `optional`, at most that many).
bool ReadOptions(const std::vector<std::string>& args, std::size_t from, const std::map<std::string, Setter>& options,
                 std::vector<std::string>& positional, std::size_t positionals, std::string& error,
                 bool optional = false) {
  // Any argument starting with "--" is an option, and the next word is its value whatever it looks
  // like: "--db --workers" sets db to "--workers". A repeated option runs its setter again, so
  // scalars keep the last value and network lists grow.
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      // Counting here stops at the first surplus plain argument, such as a second FILE for submit.
      if (positional.size() >= positionals) {
        error = "unexpected argument: " + arg;
        return false;
      }
      positional.push_back(arg);
      continue;
    }
    const auto option = options.find(arg);
    if (option == options.end()) {
      error = "unknown option: " + arg;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    if (!option->second(args[++i])) {
      error = "bad value for " + arg + ": " + args[i];
      return false;
    }
  }
  // With `optional`, fewer plain arguments are allowed, as with requeue's ID.
  if (positional.size() != positionals && !optional) {
    error = "missing argument";
    return false;
  }
  return true;
}

}  // namespace

std::optional<ScoresCommand> ParseScoresCommand(const std::vector<std::string>& args, std::string& error) {
  ScoresCommand command;
  if (args.empty()) {
    error = "missing command (serve, work, backup, submit, remove or requeue)";
    return std::nullopt;
  }
  const std::string& verb = args[0];
  std::vector<std::string> positional;
  // "--help" anywhere, as in `submit --help`, asks for the usage.
  if (std::find(args.begin(), args.end(), "--help") != args.end() || verb == "-h") {
    // The scan covers every argument, even one given as an option's value, and is made before the
    // verb is looked at. "-h" counts only as the verb.
    command.kind = ScoresCommand::Kind::Help;
  } else if (verb == "--version") {
    command.kind = ScoresCommand::Kind::Version;
  } else if (verb == "serve" || verb == "work") {
    // serve and work share ServeOptions and the verification options. --workers may be 0 for serve
    // but must be at least 1 for work.
    command.kind = verb == "serve" ? ScoresCommand::Kind::Serve : ScoresCommand::Kind::Work;
    ServeOptions& s = command.serve;
    // What verifying takes; `work` has these alone.
    std::map<std::string, Setter> options = {
        {"--db", Text(s.db)},
        {"--workers", SmallInt(s.workers, command.kind == ScoresCommand::Kind::Work ? 1 : 0, 256)},
        {"--db-connections", SmallInt(s.dbConnections, 1, 10000)},
        {"--runner-fixed", Text(s.runnerFixed)},
        {"--runner-scaled", Text(s.runnerScaled)},
        {"--lease", Int(s.leaseSeconds, 1, 86400)},
        {"--replay-seconds", SmallInt(s.replaySeconds, 1, 86400)},
        {"--present-cap", Int(s.presentCap, 1, 1LL << 40)},
        {"--sandbox",
         [&s](const std::string& v) {
           s.sandbox = v;
           return v == "auto" || v == "bwrap" || v == "rlimits";
         }},
        {"--temp", Text(s.temp)},
        {"--fault-tries", SmallInt(s.faultTries, 1, 1000)},
        {"--fault-wait", Int(s.faultWaitSeconds, 1, 86400)},
        {"--stop-grace", SmallInt(s.stopGraceSeconds, 0, 3600)},
        {"--keep-rejected-days", SmallInt(s.keepRejectedDays, 0, 36500)},
        {"--queue-warn", Int(s.queueWarnSeconds, 0, 86400 * 30)},
        {"--log-format",
         [&s](const std::string& v) {
           s.logJson = v == "json";
           return v == "json" || v == "text";
         }},
    };
    // Only serve gets these; given to work, each is an unknown option.
    if (command.kind == ScoresCommand::Kind::Serve) {
      options.insert({
          {"--listen",
           [&s](const std::string& v) {
             const auto at = ParseListen(v);
             if (at) s.listen = *at;
             return at.has_value();
           }},
          {"--web", Text(s.web)},
          {"--admin-token-file", Text(s.adminTokenFile)},
          {"--max-body", Int(s.maxBody, 1024, 1LL << 30)},
          {"--max-connections", SmallInt(s.maxConnections, 1, 100000)},
          {"--max-per-address", SmallInt(s.maxPerAddress, 1, 100000)},
          {"--max-body-memory", Int(s.maxBodyMemory, 1024, 1LL << 40)},
          {"--submit-rate", Rate(s.submitPerMinute)},
          {"--read-rate", Rate(s.readPerMinute)},
          {"--max-queued", SmallInt(s.maxQueued, 0, 1000000)},
          {"--request-timeout", SmallInt(s.requestSeconds, 1, 3600)},
          {"--trusted-proxy", Networks(s.trustedProxies)},
          {"--metrics-allow", Networks(s.metricsAllow)},
      });
    }
    if (!ReadOptions(args, 1, options, positional, 0, error)) return std::nullopt;
    // This is checked after all options, so their order does not matter. The defaults of 4 MiB and
    // 64 MiB pass, which is what work always has.
    if (s.maxBodyMemory < s.maxBody) {
      error = "--max-body-memory is less than --max-body: no recording of the largest size could be taken";
      return std::nullopt;
    }
  } else if (verb == "backup") {
    command.kind = ScoresCommand::Kind::Backup;
    if (!ReadOptions(args, 1, {{"--db", Text(command.backup.db)}}, positional, 1, error)) return std::nullopt;
    command.backup.file = positional[0];
    // Text already refuses an empty value, so this catches a --db that was never given.
    if (command.backup.db.empty()) {
      error = "backup needs --db sqlite:PATH";
      return std::nullopt;
    }
  } else if (verb == "submit") {
    command.kind = ScoresCommand::Kind::Submit;
    SubmitOptions& s = command.submit;
    // Records that --server was given and parsed, for the check below.
    bool server = false;
    const std::map<std::string, Setter> options = {
        {"--server", [&](const std::string& v) { return server = Url(s.server)(v); }},
        {"--initials", Text(s.initials)},
        {"--timeout", SmallInt(s.timeoutSeconds, 1, 86400)},
    };
    if (!ReadOptions(args, 1, options, positional, 1, error)) return std::nullopt;
    s.file = positional[0];
    if (!server || s.initials.empty()) {
      error = "submit needs --server URL and --initials ABC";
      return std::nullopt;
    }
    std::string upper;
    // ASCII lower case is raised before ParseInitials, so "ab" is checked and stored as "AB";
    // other bytes pass unchanged.
    for (const char c : s.initials) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const auto initials = ParseInitials(upper);
    if (!initials) {
      error = "initials are 1 to 3 characters from A-Z, 0-9 and space: " + s.initials;
      return std::nullopt;
    }
    s.initials = *initials;
  } else if (verb == "remove") {
    command.kind = ScoresCommand::Kind::Remove;
    RemoveOptions& r = command.remove;
    bool server = false;
    const std::map<std::string, Setter> options = {
        {"--server", [&](const std::string& v) { return server = Url(r.server)(v); }},
        {"--admin-token-file", Text(r.adminTokenFile)},
    };
    if (!ReadOptions(args, 1, options, positional, 1, error)) return std::nullopt;
    // ReadOptions demanded exactly one plain argument, so positional[0] exists; ParseRunId decides
    // whether it is a run id.
    const auto id = ParseRunId(positional[0]);
    if (!id || !server || r.adminTokenFile.empty()) {
      error = "remove needs a run id, --server URL and --admin-token-file PATH";
      return std::nullopt;
    }
    r.id = *id;
  } else if (verb == "requeue") {
    command.kind = ScoresCommand::Kind::Requeue;
    RequeueOptions& r = command.requeue;
    // `true` allows zero or one plain argument; with none, r.id stays empty.
    if (!ReadOptions(args, 1, {{"--db", Text(r.db)}}, positional, 1, error, true)) return std::nullopt;
    if (!positional.empty()) {
      r.id = ParseRunId(positional[0]);
      if (!r.id) {
        error = "requeue takes a run id: " + positional[0];
        return std::nullopt;
      }
    }
    if (r.db.empty()) {
      error = "requeue needs --db URL";
      return std::nullopt;
    }
  } else {
    error = "unknown command: " + verb + " (serve, work, backup, submit, remove or requeue)";
    return std::nullopt;
  }
  // Help and Version come back with every option at its default.
  return command;
}

}  // namespace zo::scores
