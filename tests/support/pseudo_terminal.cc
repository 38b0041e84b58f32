/*
 * Forks a program onto the slave end of a new pseudo-terminal and plays the user from the master
 * end. The parent's loop alternates between typing keys whose awaited text has shown up in the
 * collected output and polling for more output. It ends when the terminal reports that its other
 * side is gone, or at the deadline, when the child is killed. The child is reaped only after the
 * loop, and its wait status then fills the result.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kalvo::testing {

ProgramResult RunOnTerminal(const TerminalRun& run) {
  ExecArrays exec(run.Program, run.Args, run.Env);

  termios raw = {};
  ::cfmakeraw(&raw);
  raw.c_lflag |= ISIG;  // Ctrl-C stays the interrupt key
  raw.c_cc[VINTR] = 0x03;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  winsize size = {25, 80, 0, 0};
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, &raw, &size) != 0) throw std::runtime_error("openpty");

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // A session of its own with the terminal as its controlling one, so Ctrl-C reaches it.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    if (!run.Cwd.empty() && ::chdir(run.Cwd.c_str()) != 0) ::_exit(126);
    if (run.StdinPath.empty()) {
      ::dup2(slave, 0);
    } else {
      ::dup2(::open(run.StdinPath.c_str(), O_RDONLY), 0);
    }
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // Comes after descriptors 0, 1 and 2 are in place, and closes the child's own copy of the
    // master end too.
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(run.Program.c_str(), exec.Argv.data(), exec.Envp.data());
    ::_exit(127);
  }
  ::close(slave);

  ProgramResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.TimeoutSeconds);
  std::size_t next_typing = 0;
  for (;;) {
    // The search covers the whole output so far, so a text that has already appeared gets its keys
    // at once, and several entries may be typed in one pass.
    while (next_typing < run.Typing.size() &&
           result.Stdout.find(run.Typing[next_typing].WhenOutputHas) != std::string::npos) {
      const std::string& keys = run.Typing[next_typing++].Keys;
      if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
    }
    pollfd ready = {master, POLLIN, 0};
    // Waits 50 ms at most, so that the deadline is also checked while the program is silent.
    int polled = ::poll(&ready, 1, 50);
    if (polled < 0 && errno != EINTR) break;
    if (polled > 0) {
      char chunk[4096];
      // This read can report the end only because the parent has closed its own slave end.
      ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n > 0) {
        result.Stdout.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // EIO: the program and everything it started have let go of the terminal
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.TimedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // An exit leaves TermSignal at 0, and a death by signal leaves Status at -1.
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.TermSignal = WTERMSIG(status);
  return result;
}

}  // namespace kalvo::testing
