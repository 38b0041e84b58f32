#include "system/fatal.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

void EndOnInterrupt(int) {
  ResetTerminal();  // the pause leaves black on black: what the user types next would stay unseen
  ::_exit(255);
}

ConsoleOut* held_output = nullptr;  // the run's console output, once the run holds one

void WriteAll(const char* text, std::size_t size, int fd = 1) {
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

void InstallRunHandlers() {
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction interrupt = {};
  interrupt.sa_handler = EndOnInterrupt;
  ::sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, nullptr);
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

void HoldOutputForReport(ConsoleOut& out) { held_output = &out; }

void FatalErrorReport(int error_number) {
  if (held_output != nullptr) {
    // Best effort: the report that follows goes the same way, whatever becomes of these bytes.
    WriteAll(held_output->Pending.data(), held_output->Pending.size(), held_output->Fd);
    held_output->Pending.clear();
  }
  char line[64];
  int n = std::snprintf(line, sizeof line, "Runtime error %d. Stack dump:\r\n", error_number);
  WriteAll(line, static_cast<std::size_t>(n));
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
    WriteAll(line, static_cast<std::size_t>(n));
  }
  ResetTerminal();
  ::_exit(error_number & 0xFF);
}

void OutputFailedReport(int error_number) {
  held_output = nullptr;  // the bytes it holds are the ones that could not be written
  FatalErrorReport(error_number);
}

void ExitProcess(int status) {
  ResetTerminal();
  ::_exit(status);
}

}  // namespace kalvo::system
