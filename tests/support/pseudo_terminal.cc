#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kalvo::testing {

namespace {

constexpr char kForeground = 'f', kBackground = 'b';

[[noreturn]] void StartJob(const TerminalRun& run, const ExecArrays& exec, int slave) {
  if (!run.Orphaned) {
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpid());  // the shell ignores SIGTTOU, and so does this until the exec
  }
  if (!run.Cwd.empty() && ::chdir(run.Cwd.c_str()) != 0) ::_exit(126);
  if (run.StdinPath.empty()) {
    ::dup2(slave, 0);
  } else {
    ::dup2(::open(run.StdinPath.c_str(), O_RDONLY), 0);
  }
  ::dup2(slave, 1);
  ::dup2(slave, 2);
  for (int fd = 3; fd < 256; ++fd) ::close(fd);
  // A job starts with the signals as the program would find them under a shell.
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGPIPE}) {
    ::signal(signal, SIG_DFL);
  }
  for (int signal : run.IgnoredSignals) ::signal(signal, SIG_IGN);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::execve(run.Program.c_str(), exec.Argv.data(), exec.Envp.data());
  ::_exit(127);
}

// The session's leader, as a shell: it starts the job in a process group of its own in the
// foreground, reports each change of the job's state (the job's pid first), takes the terminal
// back when the job stops, and on a word from the test continues it in the foreground or the
// background. A job whose parent is in its session is not orphaned: Ctrl-Z stops it.
[[noreturn]] void RunShell(const TerminalRun& run, const ExecArrays& exec, int slave, int reports, int commands) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::signal(SIGTTOU, SIG_IGN);
  pid_t job = ::fork();
  if (job == 0) StartJob(run, exec, slave);
  if (!run.Orphaned) ::setpgid(job, job);  // before anything is sent to its group, whichever of the two runs first
  if (::write(reports, &job, sizeof job) != sizeof job || job < 0) ::_exit(1);
  for (;;) {
    pollfd ready = {commands, POLLIN, 0};
    if (::poll(&ready, 1, 10) > 0) {
      char command = 0;
      if (::read(commands, &command, 1) != 1) {
        ::kill(-job, SIGKILL);  // the test is gone
        ::_exit(1);
      }
      if (command == kForeground) ::tcsetpgrp(slave, job);
      ::kill(-job, SIGCONT);
    }
    int status = 0;
    if (::waitpid(job, &status, WNOHANG | WUNTRACED) != job) continue;
    if (WIFSTOPPED(status)) ::tcsetpgrp(slave, ::getpgrp());
    if (::write(reports, &status, sizeof status) != sizeof status) ::_exit(1);
    if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
  }
}

}  // namespace

ProgramResult RunOnTerminal(const TerminalRun& run) {
  ExecArrays exec(run.Program, run.Args, run.Env);

  termios raw = {};
  ::cfmakeraw(&raw);
  raw.c_lflag |= ISIG;    // the keys of the interrupt, the quit and the stop keep their signals
  raw.c_lflag |= TOSTOP;  // and a write from the background stops the job, so that it shows
  raw.c_cc[VINTR] = 0x03;
  raw.c_cc[VQUIT] = 0x1c;
  raw.c_cc[VSUSP] = 0x1a;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  winsize size = {25, 80, 0, 0};
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, &raw, &size) != 0) throw std::runtime_error("openpty");
  int reports[2], commands[2];
  if (::pipe(reports) != 0 || ::pipe(commands) != 0) throw std::runtime_error("pipe");

  pid_t shell = ::fork();
  if (shell < 0) throw std::runtime_error("fork");
  if (shell == 0) {
    ::close(master);
    ::close(reports[0]);
    ::close(commands[1]);
    RunShell(run, exec, slave, reports[1], commands[0]);
  }
  ::close(slave);
  ::close(reports[1]);
  ::close(commands[0]);
  pid_t job = -1;
  if (::read(reports[0], &job, sizeof job) != sizeof job) job = -1;

  ProgramResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.TimeoutSeconds);
  std::size_t next_typing = 0;
  bool output_open = true, job_running = job > 0;
  while (output_open || job_running) {
    while (next_typing < run.Typing.size() &&
           result.Stdout.find(run.Typing[next_typing].WhenOutputHas) != std::string::npos &&
           result.StopSignals.size() >= run.Typing[next_typing].AfterStops) {
      const TypedInput& step = run.Typing[next_typing++];
      if (!step.Keys.empty() && ::write(master, step.Keys.data(), step.Keys.size()) < 0) break;
      if (step.Signal != 0 && job > 0) ::kill(job, step.Signal);
      char command = step.Job == JobControl::Foreground ? kForeground : kBackground;
      if (step.Job != JobControl::None && ::write(commands[1], &command, 1) != 1) break;
    }
    pollfd ready[2] = {{output_open ? master : -1, POLLIN, 0}, {job_running ? reports[0] : -1, POLLIN, 0}};
    int polled = ::poll(ready, 2, 50);
    if (polled < 0 && errno != EINTR) break;
    if (polled > 0 && ready[0].revents != 0) {
      char chunk[4096];
      ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n > 0) {
        result.Stdout.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      // EIO: the program and everything it started have let go of the terminal.
      if (n == 0 || errno != EINTR) output_open = false;
    }
    if (polled > 0 && ready[1].revents != 0) {
      int status = 0;
      if (::read(reports[0], &status, sizeof status) != sizeof status) {
        job_running = false;  // the shell is gone without a word
      } else if (WIFSTOPPED(status)) {
        result.StopSignals.push_back(WSTOPSIG(status));
      } else {
        if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.TermSignal = WTERMSIG(status);
        job_running = false;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.TimedOut = true;
      if (job > 0) ::kill(run.Orphaned ? job : -job, SIGKILL);
      ::kill(shell, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(shell, &status, 0);
  ::close(master);
  ::close(reports[0]);
  ::close(commands[1]);
  return result;
}

}  // namespace kalvo::testing
