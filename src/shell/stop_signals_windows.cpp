#include "shell/stop_signals.h"

#include <windows.h>

#include <csignal>

// Windows has no stop signals: the console's control events take their
// place. Ctrl+C and Ctrl+Break count as SIGINT; closing the console, logging
// off and shutting down count as SIGTERM.
namespace zo {

namespace {

volatile LONG caught = 0;
volatile LONG pending = 0;

BOOL WINAPI OnControlEvent(DWORD event) {
  const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  // A second event ends the process at once (the system's own handler).
  if (InterlockedCompareExchange(&caught, closing ? SIGTERM : SIGINT, 0) != 0) return FALSE;
  InterlockedExchange(&pending, 1);
  // The process ends when the handler of a closing event returns: the
  // program is given the time the system allows (5 seconds) to end its
  // trace and recording itself.
  if (closing) Sleep(4500);
  return TRUE;
}

}  // namespace

void CatchStopSignals() { SetConsoleCtrlHandler(OnControlEvent, TRUE); }

int CaughtStopSignal() { return static_cast<int>(caught); }

bool TakeStopRequest() { return InterlockedExchange(&pending, 0) != 0; }

}  // namespace zo
