#include "shell/standard_streams.h"

#include <windows.h>

#include <cstdio>

// A program with a window of its own (no console) starts with no standard
// streams. Started from a console, it writes to that console; started
// otherwise, its streams go to NUL, so that no message lands in a file.
namespace zo {

bool OpenClosedStandardStreams() {
  struct Stream {
    std::FILE* file;
    DWORD handle;
    const char* mode;
    const char* console;
  };
  const Stream streams[] = {{stdin, STD_INPUT_HANDLE, "r", "CONIN$"},
                            {stdout, STD_OUTPUT_HANDLE, "w", "CONOUT$"},
                            {stderr, STD_ERROR_HANDLE, "w", "CONOUT$"}};
  bool attached = false;
  for (const Stream& stream : streams) {
    const HANDLE handle = GetStdHandle(stream.handle);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && _fileno(stream.file) >= 0) continue;
    if (!attached) attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0 || GetConsoleWindow() != nullptr;
    if (attached && std::freopen(stream.console, stream.mode, stream.file) != nullptr) continue;
    if (std::freopen("NUL", stream.mode, stream.file) == nullptr) return false;
  }
  return true;
}

}  // namespace zo
