/*
 * Turns the server's requests and the host's answers into text and back. A request is one line:
 * the five limits as numbers, then the work folder and each command word, escaped. An answer is a
 * line of figures, ending in the lengths of the output and error, followed by those bytes raw, so
 * they need no escaping. Escaping keeps whitespace out of every field, so splitting on whitespace
 * gives the fields back, and "%" stands for an empty field so that it still takes a place.
 */
#include "server/sandbox/sandbox_codec.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zo::scores {

namespace {

// Keeps printable ASCII other than space and '%'. Every other byte becomes '%' and two upper-case
// hex digits: a space becomes "%20" and a newline becomes "%0A".
std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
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
  if (field == "%") return true;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // A '%' needs two hex digits after it. "%4" at the end, or "%G1", fails the whole field
    // instead of being kept as it is.
    if (i + 2 >= field.size() || !std::isxdigit(static_cast<unsigned char>(field[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(field[i + 2]))) {
      return false;
    }
    out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return true;
}

// Splits on any run of whitespace, so repeated or trailing spaces give no empty fields. This is
// why Escape writes "%" for an empty string.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

}  // namespace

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
  // Five limits, the work folder and at least one command word are needed, so command[0] exists
  // for the check at the end.
  if (fields.size() < 7) return false;
  long long numbers[5];
  for (int i = 0; i < 5; ++i) {
    char* end = nullptr;
    numbers[i] = std::strtoll(fields[static_cast<std::size_t>(i)].c_str(), &end, 10);
    // The whole field must be decimal digits, and its value must lie from 0 to 2^48.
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
  // Error and fault are appended to these figures, making the ten fields DecodeAnswer expects.
  // Fields 6 and 7 are the lengths that split the raw bytes after the line.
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
  // Compared one at a time: their sum may wrap around.
  const std::size_t after = text.size() - newline - 1;
  // For example, 5 output bytes and 3 error bytes need at least 8 bytes after the newline. With
  // fewer it returns false, and the caller reads more. Bytes beyond these are ignored.
  if (outSize > after || errSize > after - outSize) return false;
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

std::size_t MostAnswerBytes(const SandboxLimits& limits) {
  constexpr std::size_t kFiguresAndReasons = 64 * 1024;
  // For example, an outputBytes of 1048576 gives 2 × 1048576 + 65536 = 2162688 bytes.
  return 2 * static_cast<std::size_t>(limits.outputBytes) + kFiguresAndReasons;
}

}  // namespace zo::scores
