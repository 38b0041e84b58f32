#include "system/console_out.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "system/fatal.h"
#include "system/terminal.h"

namespace kalvo::system {

namespace {
// Past this much pending output is written at once, so that a long listing runs in the memory of a
// short one: the string that holds it never grows past a few pages.
constexpr std::size_t kFlushThreshold = 1 << 13;

void FlushIfLarge(ConsoleOut& out) {
  if (out.Pending.size() >= kFlushThreshold) Flush(out);
}

// A console left non-blocking by another program that shares it (a shell, a pipe's other user) has
// not failed when it has no room or nothing to read yet: the program waits for it, as on any other.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void AwaitReady(int fd, short events) {
  pollfd ready = {fd, events, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}
}  // namespace

void Write(ConsoleOut& out, std::string_view text) {
  out.Pending.append(text);
  FlushIfLarge(out);
}

void WriteChar(ConsoleOut& out, char c) {
  out.Pending.push_back(c);
  FlushIfLarge(out);
}

void WriteLine(ConsoleOut& out, std::string_view text) {
  out.Pending.append(text).append("\r\n");
  FlushIfLarge(out);
}

void EndLine(ConsoleOut& out) {
  out.Pending.append("\r\n");
  FlushIfLarge(out);
}

void Flush(ConsoleOut& out) {
  std::string_view rest = out.Pending;
  while (!rest.empty()) {
    NoteOutputStarted(rest);
    ssize_t n = ::write(out.Fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;  // interrupted is not failed
    if (n < 0 && WouldBlock(errno)) {
      AwaitReady(out.Fd, POLLOUT);
      continue;
    }
    if (n < 0) OutputFailedReport(errno);   // ENOSPC 28, EPIPE 32, EBADF 9; never returns
    NoteOutputDone(rest.substr(0, static_cast<std::size_t>(n)));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  out.Pending.clear();
}

namespace {
// Reads more input into Pending; false at the end of input.
bool FillInput(ConsoleIn& in) {
  char chunk[512];
  for (;;) {
    ssize_t n = ::read(in.Fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) {
      AwaitReady(in.Fd, POLLIN);
      continue;
    }
    if (n < 0) FatalErrorReport(errno);
    if (n == 0) {
      in.AtEnd = true;
      return false;
    }
    in.Pending.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}
}  // namespace

void SkipInputLine(ConsoleIn& in) {
  for (;;) {
    if (in.Pending.empty() && (in.AtEnd || !FillInput(in))) return;
    if (in.SkipLf) {
      in.SkipLf = false;
      if (in.Pending.front() == '\n') in.Pending.erase(0, 1);
      continue;
    }
    std::size_t end = in.Pending.find_first_of("\r\n");
    if (end == std::string::npos) {
      in.Pending.clear();  // the line goes on in input not read yet
      continue;
    }
    // The LF after a CR may not have arrived yet; it is skipped when it does, so
    // that a CR typed at a terminal never waits for one more byte.
    in.SkipLf = in.Pending[end] == '\r';
    in.Pending.erase(0, end + 1);
    return;
  }
}

}  // namespace kalvo::system
