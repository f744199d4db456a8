#pragma once
// Ctrl+C, SIGTERM and SIGHUP end a session as the window's close box does:
// the signal becomes a close request at the program's next message intake
// (recorded like any other), the trace and the recording end as usual, a
// replay's folder is removed, and the program's status is 128 + the signal.
// A second signal ends the process at once.
namespace zo {

void CatchStopSignals();
// The stop signal caught, or 0.
int CaughtStopSignal();
// True once per caught signal: the close request is due.
bool TakeStopRequest();

}  // namespace zo
