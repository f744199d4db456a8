/*
 * Appends values lowest byte first: PutU32 splits into two PutU16 calls and those into PutU8
 * calls, and PutU8 keeps only the low eight bits.
 */
#pragma once
// Little-endian byte output for the file encoders.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zo::gen {

using Bytes = std::vector<std::uint8_t>;

inline void PutU8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
inline void PutU16(Bytes& out, std::uint32_t v) {
  PutU8(out, v & 0xFF);
  PutU8(out, (v >> 8) & 0xFF);
}
inline void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
// Writes the tag's bytes bare, with no length and no terminator.
inline void PutTag(Bytes& out, std::string_view tag) {
  for (char c : tag) PutU8(out, static_cast<std::uint8_t>(c));
}

}  // namespace zo::gen
