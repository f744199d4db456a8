#pragma once
// Runs the headless runner as a separate process, for tests of the whole
// program: a fresh folder, an input script, the exit status and the trace.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zo::test {

struct SimResult {
  int status = -1;
  std::string errors;               // standard error
  std::vector<std::string> trace;   // one JSON line per present (and the exit line)
};

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path FreshFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("zo-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs the runner in `dir` with the script text and extra arguments.
inline SimResult RunSim(const std::filesystem::path& dir, const std::string& script, const std::string& args) {
  WriteFile(dir / "input.txt", script);
  const std::string command = std::string(ZO_SIM_PATH) + " --dir '" + dir.string() + "' --input '" +
                              (dir / "input.txt").string() + "' --trace '" + (dir / "trace.jsonl").string() +
                              "' " + args + " 2> '" + (dir / "stderr.txt").string() + "'";
  const int raw = std::system(command.c_str());
  SimResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.errors = ReadFile(dir / "stderr.txt");
  std::istringstream lines(ReadFile(dir / "trace.jsonl"));
  for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
  return result;
}

// The text of a field of a flat JSON line ("ms": 16 -> "16").
inline std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const auto at = line.find(key);
  if (at == std::string::npos) return "";
  auto start = at + key.size();
  auto end = start;
  int depth = 0;
  while (end < line.size()) {
    const char c = line[end];
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && depth-- == 0) break;
    if (c == ',' && depth == 0) break;
    ++end;
  }
  return line.substr(start, end - start);
}

}  // namespace zo::test
