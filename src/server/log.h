#pragma once
// One line on standard error per event, with the time; lines of several
// threads never mix. Plain text, or one JSON object a line.
#include <string>

namespace zo::scores {

void SetLogJson(bool json);  // before the first line
void Log(const std::string& line);

struct AccessRecord {
  std::string client;
  std::string method;
  std::string path;  // the path alone: a query may hold what is not the log's
  int status = 0;
  long long bytes = 0;  // of the answer's body
  long long microseconds = 0;  // from the request's first byte to its answer written
};
void LogAccess(const AccessRecord& record);

}  // namespace zo::scores
