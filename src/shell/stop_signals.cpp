#include "shell/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace zo {

namespace {

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t pending = 0;

extern "C" void OnStopSignal(int signal) {
  caught = signal;
  pending = 1;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The first signal asks the program to close; the next one ends it.
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int CaughtStopSignal() { return caught; }

bool TakeStopRequest() {
  if (pending == 0) return false;
  pending = 0;
  return true;
}

}  // namespace zo
