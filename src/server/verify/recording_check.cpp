/*
 * Reads the parts of a recording the server checks before replaying it. Every non-blank,
 * non-comment line passes through ForEachLine. The first five lines are the header (format,
 * version, display variant, and the settings and high-score file lines), and the last line must be
 * an end line with a present. SettingsProblem checks a recorded settings file value by value.
 * CanonicalRecording and CanonicalPrefix rebuild the same lines with single spaces, so copies of
 * one input with different spacing give the same text.
 */
#include "server/verify/recording_check.h"

#include <charconv>
#include <functional>
#include <optional>
#include <vector>

#include "platform/data_files.h"
#include "program/settings_text.h"
#include "recording/input_script.h"
#include "recording/recording.h"

namespace zo::scores {

namespace {

// Calls `use` with the fields of every line that is neither blank nor a
// comment, with the line's number, split as the runner splits them; stops
// when it returns false.
void ForEachLine(std::string_view bytes, const std::function<bool(int, const std::vector<std::string_view>&)>& use) {
  // Blank and comment lines return true without reaching use, so they never stop the walk and
  // never count as header lines.
  ForEachScriptLine(bytes, [&](int number, std::string_view line) {
    const auto fields = ScriptFields(line);
    return fields.empty() || fields[0][0] == '#' || use(number, fields);
  });
}

// The part before any ':' must be a whole non-negative decimal: "125:3" and "125" give 125, while
// "", "-4" and "12a" give nothing.
std::optional<long long> Present(std::string_view stamp) {
  stamp = stamp.substr(0, stamp.find(':'));
  long long value = 0;
  const auto r = std::from_chars(stamp.data(), stamp.data() + stamp.size(), value);
  if (stamp.empty() || r.ec != std::errc() || r.ptr != stamp.data() + stamp.size() || value < 0) return std::nullopt;
  return value;
}

// Fields are joined by single spaces and the line ends in '\n', whatever spacing the input had.
void AppendLine(std::string& out, const std::vector<std::string_view>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ' ';
    out += fields[i];
  }
  // A line end of "\r\n" loses its "\r" when read: a line that ends in one keeps it.
  if (out.back() == '\r') out += '\r';
  out += '\n';
}

// A zo.cfg or zo.dat header line: missing, or bytes that decode.
bool ReadFileLine(const std::vector<std::string_view>& f, std::optional<std::string>& bytes) {
  // "name missing" leaves bytes empty. "name bytes" gives an empty string, and "name bytes DATA"
  // must decode.
  if (f.size() == 2 && f[1] == "missing") return true;
  std::string decoded;
  if (f.size() < 2 || f.size() > 3 || f[1] != "bytes" || (f.size() == 3 && !DecodeRecordedBytes(f[2], decoded))) {
    return false;
  }
  bytes = std::move(decoded);
  return true;
}

}  // namespace

std::string SettingsProblem(std::string_view zoCfg) {
  const SettingsValues v = ReadSettingsText(zoCfg);
  struct Line {
    const char* name;
    long long value;
    bool reachable;
  };
  // Scale: the options screen's cycle, which only the scaled display steps;
  // a file from either display variant may carry it, and it changes no play.
  const bool scale = v.Scale == 1.0f || v.Scale == 2.0f || v.Scale == 2.5f || v.Scale == 3.2f;
  const Line lines[] = {{"screen depth", v.SDepth, v.SDepth == 0 || v.SDepth == 16},
                        {"scale", 0, scale},
                        {"style", v.style, v.style >= 1 && v.style <= 3},
                        {"backdrop", v.backdrop, v.backdrop >= 0 && v.backdrop <= 3},
                        {"colour", v.colourMode, v.colourMode == 0 || v.colourMode == 1},
                        {"bunkers", v.bunkerCount, v.bunkerCount >= 0 && v.bunkerCount <= 4}};
  // Only the first value out of range is reported, numbered from 1 in the table's order. The scale
  // is shown as its float text, and every value is cut to 20 characters.
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    if (lines[i].reachable) continue;
    const std::string value = i == 1 ? std::to_string(v.Scale) : std::to_string(lines[i].value);
    return "settings out of range: " + std::string(kSettingsFileName) + " line " + std::to_string(i + 1) + " (" +
           lines[i].name + ") is " + value.substr(0, 20);
  }
  return {};
}

RecordingFacts ReadRecordingFacts(std::string_view bytes) {
  RecordingFacts facts;
  // A NUL byte anywhere rejects the recording before any line is read.
  if (bytes.find('\0') != std::string_view::npos) {
    facts.problem = "damaged recording: it is not text";
    return facts;
  }
  // header counts every line seen, so after the walk it holds the number of non-blank, non-comment
  // lines; the switch acts only on the first five.
  int header = 0;  // header lines read
  std::vector<std::string_view> last;
  int lastNumber = 0;
  // last and lastNumber end up holding the final line seen, which the end-line check below reads.
  ForEachLine(bytes, [&](int number, const std::vector<std::string_view>& f) {
    lastNumber = number;
    last = f;
    const std::string at = "line " + std::to_string(number) + ": ";
    switch (header) {
      case 0:
        if (f.size() != 2 || f[0] != "zenthopulas-recording") {
          facts.problem = "damaged recording: " + at + "not a recording header";
        } else if (f[1] != std::to_string(kRecordingFormat)) {
          facts.problem = "unknown version: recording format " + std::string(f[1]).substr(0, 20);
        }
        break;
      case 1:
        if (f.size() != 2 || f[0] != "version") facts.problem = "damaged recording: " + at + "expected the version line";
        else facts.version = f[1].substr(0, 40);
        break;
      case 2:
        if (f.size() != 2 || f[0] != "fixedScaleDisplay" || (f[1] != "0" && f[1] != "1")) {
          facts.problem = "damaged recording: " + at + "expected the fixedScaleDisplay line";
        } else {
          facts.fixedScaleDisplay = f[1][0] - '0';
        }
        break;
      case 3:
      case 4: {
        const char* name = header == 3 ? kSettingsFileName : kHiScoreFileName;
        std::optional<std::string> bytes;
        if (f[0] != name) {
          facts.problem = "damaged recording: " + at + "expected the " + name + " line";
        } else if (!ReadFileLine(f, bytes)) {
          facts.problem = "damaged recording: " + at + "bad " + name + " line";
        } else if (header == 3 && bytes) {
          // Missing, it is made with the start values.
          facts.problem = SettingsProblem(*bytes);
        }
        break;
      }
      default:
        break;
    }
    ++header;
    // Returning false at the first problem stops the walk, so the first fault found is the one
    // reported.
    return facts.problem.empty();
  });
  if (!facts.problem.empty()) return facts;
  if (header == 0) {
    facts.problem = "damaged recording: it is empty";
  } else if (header <= 5) {
    facts.problem = "cut short: the recording stops in its header";
  } else if (last.size() != 2 || last[1] != "end" || last[0].find(':') != std::string_view::npos ||
             !Present(last[0])) {
    facts.problem = "cut short: the recording stops before its end line (line " + std::to_string(lastNumber) + ")";
  } else {
    facts.lastPresent = *Present(last[0]);
  }
  return facts;
}

std::string CanonicalRecording(std::string_view bytes) {
  std::string out;
  ForEachLine(bytes, [&](int, const std::vector<std::string_view>& f) {
    AppendLine(out, f);
    return true;
  });
  return out;
}

std::string CanonicalPrefix(std::string_view bytes, long long present) {
  std::string out;
  int line = 0;
  ForEachLine(bytes, [&](int, const std::vector<std::string_view>& f) {
    // The five header lines are always kept. Each later line is kept while its present is at most
    // `present`; the first line beyond it, or with no readable present, ends the text. With
    // present 7200, "7200:1 ..." is kept and "7201 ..." stops the walk, as does an end line "7300
    // end".
    if (++line > 5) {
      const auto p = Present(f[0]);
      if (!p || *p > present) return false;
    }
    AppendLine(out, f);
    return true;
  });
  return out;
}

}  // namespace zo::scores
