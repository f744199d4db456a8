// Minimal first version: plain reads and writes.
#include "shell/settings_files.h"

#include <cstdio>
#include <string>

#include "shell/program.h"
#include "shell/text.h"

namespace zo {

namespace {

std::string PathOf(const Program& program, const char* name) { return program.folder + "/" + name; }

// Reads up to a '\n', a NUL character or the end of the file, and drops every '\r', so CRLF and LF
// lines read alike. At the end of the file the line comes back empty.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n' && c != 0) {
    if (c != '\r') line.push_back(static_cast<char>(c));
  }
  return true;
}

void WriteLines(Program& program, const char* name, const char* message, const std::string& text) {
  // "wb" empties the file and writes the bytes exactly as given, so the "\r\n" line ends stay as
  // they are on every platform.
  std::FILE* file = std::fopen(PathOf(program, name).c_str(), "wb");
  if (!file) EndWithFileError(message);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string SettingsText(const Program& program) {
  // The order of these lines must match the order in which ReadOrCreateSettingsFile reads them
  // back, one value per line.
  return IntegerText(program.screen.SDepth) + "\r\n" + RealText(program.screen.Scale) + "\r\n" +
         IntegerText(program.style) + "\r\n" + IntegerText(program.backdrop) + "\r\n" +
         IntegerText(program.colourMode) + "\r\n" + IntegerText(program.bunkerCount) + "\r\n";
}

}  // namespace

void ReadOrCreateSettingsFile(Program& program) {
  // "r+b" opens only a file that exists and is writable. In any other case a new file is written
  // from the current values.
  std::FILE* file = std::fopen(PathOf(program, "zo.cfg").c_str(), "r+b");
  if (!file) {
    WriteSettingsFile(program);
    return;
  }
  std::string line;
  // A missing line reads as empty, and the reader then gives 0 for that value.
  ReadLine(file, line);
  // SDepth goes through the real reader and is truncated, so a line "32.9" gives 32.
  program.screen.SDepth = TruncateToInt(ReadRealText(line));
  ReadLine(file, line);
  program.screen.Scale = ReadRealText(line);
  ReadLine(file, line);
  program.style = ReadIntegerText(line);
  ReadLine(file, line);
  program.backdrop = ReadIntegerText(line);
  ReadLine(file, line);
  program.colourMode = ReadIntegerText(line);
  ReadLine(file, line);
  program.bunkerCount = ReadIntegerText(line);
  std::fclose(file);
}

void ReadOrCreateHiScoreFile(Program& program) {
  std::FILE* file = std::fopen(PathOf(program, "zo.dat").c_str(), "r+b");
  if (!file) {
    WriteLines(program, "zo.dat", "Cannot write score file", "1000\r\n");
    return;
  }
  std::string line;
  ReadLine(file, line);
  program.hiScore = ReadIntegerText(line);
  std::fclose(file);
}

void WriteSettingsFile(Program& program) {
  WriteLines(program, "zo.cfg", "Cannot write configuration file", SettingsText(program));
}

void WriteHiScoreFile(Program& program) {
  WriteLines(program, "zo.dat", "Cannot write score file", IntegerText(program.hiScore) + "\r\n");
}

}  // namespace zo
