#include "frontend/menu_lines.h"

namespace zo {

std::int32_t NextTitleLine(std::int32_t line) { return line >= 3 ? 1 : line + 1; }

std::int32_t PreviousTitleLine(std::int32_t line) { return line <= 1 ? 3 : line - 1; }

std::int32_t NextOptionsLine(std::int32_t line) {
  ++line;
  if (line == 7) line = kReturnLine;
  if (line == 10) line = 1;
  return line;
}

std::int32_t PreviousOptionsLine(std::int32_t line) {
  --line;
  // Back from 9 gives 8, which jumps to 6.
  if (line == 8) line = 6;
  if (line == 0) line = kReturnLine;
  return line;
}

}  // namespace zo
