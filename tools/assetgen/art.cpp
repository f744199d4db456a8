/*
 * Turns text-art drawings into pixel data for the asset generator, stopping the program on any
 * malformed input. ReadLines loads a file as a list of lines, and PixelOf maps each drawing
 * character to 1 or 0; ReadSprite and ReadFont both build on these two. Fail prints a prefixed
 * message to stderr and exits with status 1, so a caller never gets back a partial result.
 */
#include "art.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zo::gen {

void Fail(const std::string& message) {
  std::fprintf(stderr, "zo_assetgen: %s\n", message.c_str());
  std::exit(1);
}

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Drops a trailing carriage return so files saved with CRLF line ends read the same as LF
    // ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::uint8_t PixelOf(char c, const std::string& where) {
  if (c == '#') return 1;
  if (c == '.') return 0;
  Fail(where + ": unexpected character '" + std::string(1, c) + "'");
}

}  // namespace

Bitmap ReadSprite(const std::string& path, int width, int height) {
  Bitmap bitmap{width, height, {}};
  for (const std::string& line : ReadLines(path)) {
    // Blank lines are skipped, so a missing or extra row is caught only by the total pixel count
    // checked after the loop.
    if (line.empty()) continue;
    if (static_cast<int>(line.size()) != width) Fail(path + ": a row is not " + std::to_string(width) + " wide");
    for (char c : line) bitmap.on.push_back(PixelOf(c, path));
  }
  if (static_cast<int>(bitmap.on.size()) != width * height) Fail(path + ": not " + std::to_string(height) + " rows");
  return bitmap;
}

FontGlyphs ReadFont(const std::string& path) {
  FontGlyphs glyphs{};
  const std::vector<std::string> lines = ReadLines(path);
  std::size_t i = 0;
  for (int code = 32; code < 128; ++code) {
    while (i < lines.size() && lines[i].empty()) ++i;
    const std::string header = "@ " + std::to_string(code);
    // The line must begin with "@ <code>" and, if longer, go on with a space: for code 3 the line
    // "@ 32" matches the first three characters but then has '2', so it is rejected.
    if (i >= lines.size() || lines[i].compare(0, header.size(), header) != 0 ||
        (lines[i].size() > header.size() && lines[i][header.size()] != ' ')) {
      Fail(path + ": expected the cell for code " + std::to_string(code));
    }
    ++i;
    for (int row = 0; row < 16; ++row, ++i) {
      if (i >= lines.size() || lines[i].size() != 8) {
        Fail(path + ": code " + std::to_string(code) + " needs 16 rows of 8");
      }
      std::uint8_t bits = 0;
      for (int col = 0; col < 8; ++col) {
        // Column 0 lands in bit 7, so the row "#......#" becomes 0x81.
        bits = static_cast<std::uint8_t>(bits | (PixelOf(lines[i][col], path) << (7 - col)));
      }
      glyphs[code - 32][row] = bits;
    }
  }
  return glyphs;
}

}  // namespace zo::gen
