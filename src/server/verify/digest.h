#pragma once
#include <string>
#include <string_view>

namespace zo::scores {

// SHA-256 of the bytes, in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

}  // namespace zo::scores
