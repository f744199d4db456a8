/*
 * Writes and reads the recording format. RecordingHeader emits the five header lines, and
 * EncodeRecordedBytes and DecodeRecordedBytes carry file bytes as one field without whitespace.
 * ParseRecording first looks at the first non-comment line: unless it is the format line, the
 * whole text goes to the input-script parser. Otherwise HeaderReader takes the first five
 * non-comment lines in fixed order, filling the Recording, and the rest are stamped "P:N" events
 * up to one end line. A text without the end line is still accepted and marked cut short.
 */
#include "recording/recording.h"

#include "platform/data_files.h"

#include <charconv>
#include <cstdio>

#include "base/display_variant.h"
#include "base/file_read.h"

namespace zo {

namespace {

// Any other character gives -1, so callers test for >= 0 before combining two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An absent file gives "missing" and an empty one "bytes" with no third field, so the reader can
// tell the two apart.
std::string FileLine(const char* name, const std::optional<std::string>& bytes) {
  if (!bytes) return std::string(name) + " missing\n";
  if (bytes->empty()) return std::string(name) + " bytes\n";
  return std::string(name) + " bytes " + EncodeRecordedBytes(*bytes) + "\n";
}

// The header, line by line, in its fixed order.
struct HeaderReader {
  // Advanced by Read before the line is checked, so a failed line still moves it on; the parse
  // stops at that failure anyway.
  int next = 0;  // 0 format, 1 version, 2 display, 3 zo.cfg, 4 zo.dat, 5 done
  Recording& recording;

  // Reads a header line; returns the problem, or an empty text.
  std::string Read(const std::vector<std::string_view>& f) {
    switch (next++) {
      case 0: {
        long long format = 0;
        // With other than two fields the result is a failure, so the check below rejects the line
        // before it reads f[1].
        const auto r = f.size() == 2 ? std::from_chars(f[1].data(), f[1].data() + f[1].size(), format)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
        if (f[0] != "zenthopulas-recording" || r.ec != std::errc() || r.ptr != f[1].data() + f[1].size()) {
          return "not a recording header";
        }
        // A newer format gets its own message, e.g. format 2 against 1 reads "recording format 2
        // is newer than this program reads (1)".
        if (format > kRecordingFormat) {
          return "recording format " + std::to_string(format) + " is newer than this program reads (" +
                 std::to_string(kRecordingFormat) + ")";
        }
        if (format != kRecordingFormat) return "unknown recording format " + std::to_string(format);
        return {};
      }
      case 1:
        if (f.size() != 2 || f[0] != "version") return "expected the version line";
        recording.version = f[1];
        return {};
      case 2: {
        if (f.size() != 2 || f[0] != "fixedScaleDisplay" || (f[1] != "0" && f[1] != "1")) {
          return "expected the fixedScaleDisplay line";
        }
        // Only "0" or "1" got past the check above, so the first character is the whole value.
        const int variant = f[1][0] - '0';
        if (variant != fixedScaleDisplay) {
          return "recorded with fixedScaleDisplay " + std::to_string(variant) + "; this program has " +
                 std::to_string(fixedScaleDisplay);
        }
        return {};
      }
      default:
        // next has already been incremented, so 4 here means the zo.cfg line and 5 the zo.dat
        // line.
        return ReadFile(f, next == 4 ? kSettingsFileName : kHiScoreFileName, next == 4 ? recording.settings : recording.hiScore);
    }
  }

  static std::string ReadFile(const std::vector<std::string_view>& f, const char* name,
                              std::optional<std::string>& out) {
    if (f[0] != name) return std::string("expected the ") + name + " line";
    // "missing" leaves the optional unset, which replay turns into a removed file.
    if (f.size() == 2 && f[1] == "missing") return {};
    std::string bytes;
    // "bytes" alone stands for an empty file and leaves bytes empty; a third field must decode
    // without a bad escape.
    if (f.size() < 2 || f.size() > 3 || f[1] != "bytes" || (f.size() == 3 && !DecodeRecordedBytes(f[2], bytes))) {
      return std::string("bad ") + name + " line";
    }
    // The program reads no larger file of its own, so none was recorded.
    if (bytes.size() > kGameFileLimit) {
      return std::string(name) + " larger than " + std::to_string(kGameFileLimit) + " bytes";
    }
    out = std::move(bytes);
    return {};
  }
};

}  // namespace

std::string EncodeRecordedBytes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped so that a literal one can never be read back as the start of an
    // escape.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u > 0x20 && u < 0x7F) {
      out += c;
    } else {
      char escape[5];
      // Four characters and the terminator fill the five-byte buffer exactly.
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    }
  }
  return out;
}

bool DecodeRecordedBytes(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A lone backslash at the end of the field is a bad escape.
    if (++i >= field.size()) return false;
    if (field[i] == '\\') {
      out += '\\';
    } else if (field[i] == 'r') {
      out += '\r';
    } else if (field[i] == 'n') {
      out += '\n';
    } else if (field[i] == 'x' && i + 2 < field.size() && HexDigit(field[i + 1]) >= 0 && HexDigit(field[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(field[i + 1]) * 16 + HexDigit(field[i + 2]));
      // Skips the two digits; the loop's ++i then moves past the last one.
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

std::string RecordingHeader(const std::optional<std::string>& settings, const std::optional<std::string>& hiScore) {
  return "zenthopulas-recording " + std::to_string(kRecordingFormat) + "\nversion " ZO_VERSION
         "\nfixedScaleDisplay " + std::to_string(fixedScaleDisplay) + "\n" + FileLine(kSettingsFileName, settings) +
         FileLine(kHiScoreFileName, hiScore);
}

std::optional<Recording> ParseRecording(std::string_view text, std::string& error) {
  Recording recording;
  // A text whose first line is not a recording header is an input script.
  bool header = false;
  // Returning false stops the scan at the first line that is neither blank nor a comment.
  ForEachScriptLine(text, [&](int, std::string_view line) {
    const auto fields = ScriptFields(line);
    if (fields.empty() || fields[0][0] == '#') return true;
    header = fields[0] == "zenthopulas-recording";
    return false;
  });
  if (!header) {
    auto script = ParseInputScript(text, error);
    if (!script) {
      // Keeps the script parser's message from its "line N" part on, the form recording errors
      // use.
      error = error.substr(error.find("line "));
      return std::nullopt;
    }
    recording.isScript = true;
    recording.script = std::move(*script);
    // An empty script leaves lastPresent at 0.
    if (!recording.script.events.empty()) recording.lastPresent = recording.script.events.back().present;
    return recording;
  }
  HeaderReader reader{0, recording};
  // Carries the previous event's stamp into ParseScriptEvent, and the end line may not come before
  // it.
  ScriptOrder last;
  bool ended = false;
  const bool parsed = ForEachScriptLine(text, [&](int number, std::string_view line) {
    const auto fields = ScriptFields(line);
    if (fields.empty() || fields[0][0] == '#') return true;
    std::string problem;
    if (ended) {
      problem = "text after the end line";
    } else if (reader.next < 5) {
      problem = reader.Read(fields);
    } else if (fields.size() == 2 && fields[1] == "end") {
      ScriptEvent end;
      const auto r = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), end.present);
      // For example a last event at present 12 followed by "10 end" is refused.
      if (r.ec != std::errc() || r.ptr != fields[0].data() + fields[0].size() || end.present < last.present) {
        problem = "bad end line";
      }
      recording.lastPresent = end.present;
      ended = true;
    } else {
      ScriptEvent event;
      // true asks for the recorded "P:N" form of stamp.
      problem = ParseScriptEvent(fields, true, last, event);
      if (problem.empty()) recording.script.events.push_back(event);
    }
    if (problem.empty()) return true;
    error = "line " + std::to_string(number) + ": " + problem + ": " + ShownLine(line);
    return false;
  });
  if (!parsed) return std::nullopt;
  if (!ended) {
    recording.cutShort = true;
    // For example a last event at present 12 gives 13, the frame shown after it; with no events
    // the replay runs to present 1.
    recording.lastPresent = recording.script.events.empty() ? 1 : recording.script.events.back().present + 1;
  }
  return recording;
}

}  // namespace zo
