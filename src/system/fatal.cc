#include "system/fatal.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "system/terminal.h"

extern "C" {
extern const char __executable_start;  // first byte of the program image (GNU ld, lld)
extern const char etext;               // end of its code
}

namespace kalvo::system {

namespace {

// Every handler runs with all of these held back, so that none of them runs in the middle of another.
sigset_t HandledSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) ::sigaddset(&set, signal);
  return set;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = HandledSignals();
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

void InstallUnlessIgnored(int signal, void (*handler)(int), int flags) {
  struct sigaction current = {};
  if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Install(signal, handler, flags);
}

void ChangeMask(int how, int signal) {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, signal);
  ::sigprocmask(how, &set, nullptr);
}

void EndOnInterrupt(int) {
  ResetTerminal();  // the pause leaves black on black: what the user types next would stay unseen
  ::_exit(255);
}

// The parent learns of the signal as it would have without the reset: the default action, a core
// dump of SIGQUIT included, ends the process.
void EndOnSignal(int signal) {
  ResetTerminal();
  Install(signal, SIG_DFL, 0);
  ::raise(signal);  // held back while its handler runs, until the unblock
  ChangeMask(SIG_UNBLOCK, signal);
}

// The shell's prompt and what the user types while the run is stopped get the terminal's own
// colours. The stop is the default action's, so that a process group with no shell to continue
// it is not stopped, as the system decides; the run carries on from here when continued.
void StopOnSignal(int) {
  int saved_errno = errno;
  ResetTerminalForStop();
  Install(SIGTSTP, SIG_DFL, 0);
  ::raise(SIGTSTP);
  ChangeMask(SIG_UNBLOCK, SIGTSTP);  // stopped here
  ChangeMask(SIG_BLOCK, SIGTSTP);    // until this handler returns, as before the stop
  Install(SIGTSTP, StopOnSignal, SA_RESTART);
  RestoreTerminalAfterStop();
  errno = saved_errno;
}

// Continued in the background, the run gets its colours back only once the shell brings it to the
// foreground, with a continue of its own.
void RestoreOnContinue(int) {
  int saved_errno = errno;
  RestoreTerminalAfterStop();
  errno = saved_errno;
}

// The run's console output, once the run holds one.
const int* held_fd = nullptr;
std::string* held_pending = nullptr;

// Unchecked, unlike system::WriteAll: the report goes out however the stream it goes to fares.
void WriteReport(const char* text, std::size_t size, int fd = 1) {
  std::string_view all(text, size);
  NoteOutputStarted(all);
  while (size > 0) {
    ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;  // the report goes to the stream that may have failed: nothing to do about it
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  NoteOutputDone(all);
}

bool InProgramImage(const void* address) {
  auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= reinterpret_cast<std::uintptr_t>(&__executable_start) &&
         a < reinterpret_cast<std::uintptr_t>(&etext);
}

}  // namespace

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void InstallRunHandlers() {
  IgnoreBrokenPipe();
  Install(SIGINT, EndOnInterrupt, 0);
  // A descriptor left closed by the caller would otherwise be taken by the first event file, and
  // the console would read or write that file. Read-only /dev/null keeps the slot: reads find the
  // end of input, and writes still fail with EBADF as on a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

// Off a terminal nothing is reset, and the signals keep the dispositions the caller gave them.
void InstallTerminalHandlers() {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) InstallUnlessIgnored(signal, EndOnSignal, 0);
  // SA_RESTART: the read at the pause goes on waiting for Enter after a continue.
  InstallUnlessIgnored(SIGTSTP, StopOnSignal, SA_RESTART);
  InstallUnlessIgnored(SIGCONT, RestoreOnContinue, SA_RESTART);
}

void HoldOutputForReport(const int& fd, std::string& pending) {
  held_fd = &fd;
  held_pending = &pending;
}

void FatalErrorReport(int error_number) {
  if (held_pending != nullptr) {
    // Best effort: the report that follows goes the same way, whatever becomes of these bytes.
    WriteReport(held_pending->data(), held_pending->size(), *held_fd);
    held_pending->clear();
  }
  char line[64];
  int n = std::snprintf(line, sizeof line, "Runtime error %d. Stack dump:\r\n", error_number);
  WriteReport(line, static_cast<std::size_t>(n));
  // One line per active call of the program itself, innermost first, as the offset of its return
  // address in the program image; the frames above the program's entry belong to the C library.
  void* frames[64];
  int count = ::backtrace(frames, 64);
  bool seen_program = false;
  for (int i = 1; i < count; ++i) {  // frame 0 is this report itself
    if (!InProgramImage(frames[i])) {
      if (seen_program) break;
      continue;
    }
    seen_program = true;
    auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(frames[i]) -
                                             reinterpret_cast<std::uintptr_t>(&__executable_start));
    n = std::snprintf(line, sizeof line, "%04X:%04X\r\n", offset >> 16, offset & 0xFFFFu);
    WriteReport(line, static_cast<std::size_t>(n));
  }
  ResetTerminal();
  ::_exit(error_number & 0xFF);
}

void OutputFailedReport(int error_number) {
  held_pending = nullptr;  // the bytes it holds are the ones that could not be written
  FatalErrorReport(error_number);
}

void ExitProcess(int status) {
  ResetTerminal();
  ::_exit(status);
}

}  // namespace kalvo::system
