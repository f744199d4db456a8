#pragma once
// Line numbers of the two menus. The title menu has lines 1 to 3; the
// options menu has lines 1 to 6 and 9, so that each options line stands at
// y 70 + 10 x its number.
#include <cstdint>

namespace zo {

inline constexpr std::int32_t kReturnLine = 9;

// After 3 comes 1; before 1 comes 3.
std::int32_t NextTitleLine(std::int32_t line);
std::int32_t PreviousTitleLine(std::int32_t line);
// After 6 comes 9, after 9 comes 1; before 1 comes 9, before 9 comes 6.
std::int32_t NextOptionsLine(std::int32_t line);
std::int32_t PreviousOptionsLine(std::int32_t line);

}  // namespace zo
