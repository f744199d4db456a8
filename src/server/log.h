#pragma once
// One line on standard error per event, with the time; lines of several
// threads never mix.
#include <string>

namespace zo::scores {

void Log(const std::string& line);

}  // namespace zo::scores
