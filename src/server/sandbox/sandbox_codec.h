#pragma once
// The lines between the server and its sandbox host. A request: the limits,
// the work folder and the command, each field percent-escaped, separated by
// spaces. An answer: a line of the result's figures and the lengths of the
// output and error that follow it.
#include <string>
#include <vector>

#include "server/sandbox/sandbox.h"

namespace zo::scores {

std::string EncodeRequest(const SandboxLimits& limits, const std::string& workDir,
                          const std::vector<std::string>& command);
bool DecodeRequest(const std::string& line, SandboxLimits& limits, std::string& workDir,
                   std::vector<std::string>& command);
std::string EncodeAnswer(const SandboxResult& result);
// Reads a whole answer from the front of `text`; false while it is not all
// there. Whatever lengths the answer declares, only bytes of `text` are read.
bool DecodeAnswer(const std::string& text, SandboxResult& result);
// The longest answer a host can give for a command under `limits`: the
// output and error it keeps, and a line of figures and reasons. A longer one
// is no answer of a sound host.
std::size_t MostAnswerBytes(const SandboxLimits& limits);

}  // namespace zo::scores
