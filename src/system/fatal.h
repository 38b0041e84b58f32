#pragma once
// The ways out of the process that the platform owns: the fatal report, Ctrl-C, the signals that
// end or stop a run on a terminal, and the plain exit.
#include <string>

namespace kalvo::system {

// Prepares the process before anything else runs: SIGPIPE ignored (a closed pipe is EPIPE, not a
// signal death), SIGINT ending the run with 255, and closed standard descriptors held by /dev/null.
void InstallRunHandlers();
// On a terminal: SIGTERM, SIGHUP and SIGQUIT reset the colours and then end the process by the
// signal, as they would have; SIGTSTP (Ctrl-Z) resets them before the process stops, and they come
// back when it continues in the foreground. A signal the caller left ignored stays ignored.
void InstallTerminalHandlers();
// SIGPIPE ignored: a write to a closed pipe fails with EPIPE instead of ending the process.
void IgnoreBrokenPipe();

// The run's console output, by its descriptor and the bytes it still holds: they are written
// before a fatal report, so that the report follows the lines it interrupts, as on a console that
// holds nothing back. By its parts, not as a ConsoleOut: the console's writer reports its own
// failures through here.
void HoldOutputForReport(const int& fd, std::string& pending);

// "Runtime error N. Stack dump:" and the active calls, straight to fd 1, after the held output;
// exit status N.
[[noreturn]] void FatalErrorReport(int error_number);
// The same report for a failed write to standard output itself: the held output is not tried again.
[[noreturn]] void OutputFailedReport(int error_number);

// Ends the process with the status; the caller has flushed its output. A terminal that got a
// colour is reset first, as it is by the fatal report and by Ctrl-C.
[[noreturn]] void ExitProcess(int status);

}  // namespace kalvo::system
