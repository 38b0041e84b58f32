#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/temp_dir.h"

namespace kalvo::testing {

namespace {

// Whether every directory down to a path lets this user (with its own group alone) through, and
// the file itself lets it run it.
bool ReachableBy(const std::string& path, unsigned uid) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::canonical(path, error);
  if (error) return false;
  std::filesystem::path step;
  for (const std::filesystem::path& part : full) {
    step /= part;
    struct stat st = {};
    if (::stat(step.c_str(), &st) != 0) return false;
    mode_t bit = st.st_uid == uid ? S_IXUSR : st.st_gid == uid ? S_IXGRP : S_IXOTH;
    if ((st.st_mode & bit) == 0) return false;
  }
  return true;
}

// The in-process tests read the test process's own environment, and its files take its umask: what
// the caller set for their own use (KALVO, a data directory of their own under HOME or
// XDG_DATA_HOME, NO_COLOR, a locale, a time zone, umask 077) must not reach them. Root's scratch
// directories must be within reach of the other user some tests run as: a private TMPDIR (as
// pam_tmpdir gives root) makes way for /tmp. Set before any test.
const bool kTestProcessSettled = [] {
  for (const char* name : {"KALVO", "HOME", "XDG_DATA_HOME", "NO_COLOR", "KALVO_DB_LOCK_WAIT", "LANG", "LC_ALL", "LC_CTYPE"}) {
    ::unsetenv(name);
  }
  const char* tmpdir = std::getenv("TMPDIR");
  if (::geteuid() == 0 && tmpdir != nullptr && !ReachableBy(tmpdir, 65534)) ::unsetenv("TMPDIR");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ::umask(022);
  return true;
}();

}  // namespace

std::map<std::string, std::optional<std::string>> BaseEnvironment() { return {{"TZ", std::string("UTC")}}; }

ExecArrays::ExecArrays(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env) {
  for (const auto& [name, value] : env) {
    if (value) EnvStrings.push_back(name + "=" + *value);
  }
  // A suite run under libfaketime pins the programs on the real clock that it starts (the shipped
  // build, kalvo-db) as well. The test build has a clock of its own, and gets none of it: the
  // library takes a closed descriptor 1 for its shared memory and turns "now" into a time that
  // only the file's owner may set. FAKETIME_SHARED names the test process's own shared memory,
  // which another user may not open: each program makes its own.
  if (std::getenv("FAKETIME") != nullptr && !env.contains("KALVO_TEST_CLOCK")) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      std::string_view name = text.substr(0, text.find('='));
      bool faketime = name == "LD_PRELOAD" || name == "NO_FAKE_STAT" || name == "DONT_FAKE_MONOTONIC" ||
                      (name.starts_with("FAKETIME") && name != "FAKETIME_SHARED");
      if (faketime && !env.contains(std::string(name))) EnvStrings.emplace_back(text);
    }
  }
  for (std::string& s : EnvStrings) Envp.push_back(s.data());
  Envp.push_back(nullptr);
  ArgStrings = {program};
  ArgStrings.insert(ArgStrings.end(), args.begin(), args.end());
  for (std::string& s : ArgStrings) Argv.push_back(s.data());
  Argv.push_back(nullptr);
}

ProgramResult RunWhole(const ProgramRun& run) {
  TempDir scratch;
  std::string out_path = run.StdoutPath.empty() ? scratch / "stdout" : run.StdoutPath;
  std::string in_path = scratch / "stdin";
  WriteFileBytes(in_path, run.Stdin.value_or(""));

  ExecArrays exec(run.Program, run.Args, run.Env);
  if (run.RunAsUid && !ReachableBy(run.Program, *run.RunAsUid)) {
    throw std::runtime_error(run.Program + " is out of reach of uid " + std::to_string(*run.RunAsUid) +
                             ": run a ProgramCopy of it (support/installation.h)");
  }

  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  if (run.StdinHeldOpen && ::pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  if ((run.StdoutPipeClosedEarly || run.StdoutNonBlocking) && ::pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  // O_NONBLOCK belongs to the open pipe end, which the program's descriptor shares.
  if (run.StdinNonBlocking && in_pipe[0] >= 0) ::fcntl(in_pipe[0], F_SETFL, O_NONBLOCK);
  if (run.StdoutNonBlocking) {
    ::fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
    ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  }
  // The reader goes before the child starts: had the child written first, its bytes would sit in
  // the pipe and the write would pass.
  if (run.StdoutPipeClosedEarly) ::close(out_pipe[0]);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Not in the test's own group: a group whose members' parents are all outside its session is
    // orphaned, and the system drops a stop signal sent to it.
    if (run.ContinueWhenStopped) ::setpgid(0, 0);
    if (!run.Cwd.empty() && ::chdir(run.Cwd.c_str()) != 0) ::_exit(126);
    if (run.StdinClosed) {
      ::close(0);
    } else if (!run.StdinPath.empty()) {
      int fd = ::open(run.StdinPath.c_str(), O_RDONLY);
      ::dup2(fd, 0);
    } else if (run.StdinHeldOpen) {
      ::dup2(in_pipe[0], 0);
    } else {
      int fd = ::open(in_path.c_str(), O_RDONLY);
      ::dup2(fd, 0);
    }
    if (run.StdoutClosed) {
      ::close(1);
    } else if (run.StdoutPipeClosedEarly || run.StdoutNonBlocking) {
      ::dup2(out_pipe[1], 1);
    } else {
      int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
    }
    if (run.StderrToStdout) {
      ::dup2(1, 2);
    } else if (!run.StderrPath.empty()) {
      int fd = ::open(run.StderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(fd, 2);
    }
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (run.AddressSpaceLimit > 0) {
      rlimit space = {static_cast<rlim_t>(run.AddressSpaceLimit), static_cast<rlim_t>(run.AddressSpaceLimit)};
      if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(124);
    }
    if (run.CpuSeconds > 0) {
      // SIGXCPU at the limit, and SIGKILL a second later for a program that catches it.
      rlimit cpu = {static_cast<rlim_t>(run.CpuSeconds), static_cast<rlim_t>(run.CpuSeconds) + 1};
      if (::setrlimit(RLIMIT_CPU, &cpu) != 0) ::_exit(124);
    }
    if (run.RunAsUid) {
      // Root's supplementary groups would stay with the child and open files of group root.
      if (::setgroups(0, nullptr) != 0 || ::setgid(*run.RunAsUid) != 0 || ::setuid(*run.RunAsUid) != 0) ::_exit(125);
    }
    ::execve(run.Program.c_str(), exec.Argv.data(), exec.Envp.data());
    ::_exit(127);
  }
  if (run.StdinHeldOpen) ::close(in_pipe[0]);
  if (run.StdoutPipeClosedEarly) ::close(out_pipe[1]);
  if (run.StdoutNonBlocking) ::close(out_pipe[1]);

  ProgramResult result;
  auto started = std::chrono::steady_clock::now();
  auto deadline = started + std::chrono::seconds(run.TimeoutSeconds);
  // The slow reader of a non-blocking stdout: nothing for 300 ms, then whatever the pipe holds.
  auto drain = [&] {
    char chunk[65536];
    for (ssize_t n; (n = ::read(out_pipe[0], chunk, sizeof chunk)) > 0;) result.Stdout.append(chunk, static_cast<std::size_t>(n));
  };
  bool signalled = run.SignalWhenOutputHas.empty() ||
                   (run.Signal == 0 && !run.ActWhenOutputHas && !run.CloseStdinWhenOutputHas);
  int status = 0;
  // The peak of the program's own memory: what the process held before exec counts into its usage too.
  std::string memory_status = "/proc/" + std::to_string(pid) + "/status";
  std::string name = "Name:\t" + std::filesystem::path(run.Program).filename().string().substr(0, 15) + "\n";
  auto note_memory = [&] {
    std::string text = ReadFileBytes(memory_status);
    if (text.rfind(name, 0) != 0) return;  // not yet the program
    std::size_t at = text.find("VmHWM:");
    if (at != std::string::npos) result.MaxResidentKb = std::max(result.MaxResidentKb, std::atol(text.c_str() + at + 6));
  };
  for (;;) {
    if (run.AddressSpaceLimit > 0) note_memory();
    pid_t done = ::waitpid(pid, &status, WNOHANG | (run.ContinueWhenStopped ? WUNTRACED : 0));
    if (done == pid && WIFSTOPPED(status)) {
      result.StopSignals.push_back(WSTOPSIG(status));
      ::kill(pid, SIGCONT);
      continue;
    }
    if (done == pid) break;
    if (run.StdoutNonBlocking && std::chrono::steady_clock::now() > started + std::chrono::milliseconds(300)) drain();
    if (!signalled && (run.StdoutNonBlocking ? result.Stdout : ReadFileBytes(out_path)).find(run.SignalWhenOutputHas) !=
                          std::string::npos) {
      // Give the program the moment it needs to get from its write to its read.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (run.ActWhenOutputHas) run.ActWhenOutputHas();
      // The signal first: the program, woken from its read by it, acts on it before it can see the
      // end of its input.
      if (run.Signal != 0) ::kill(pid, run.Signal);
      if (run.CloseStdinWhenOutputHas && run.StdinHeldOpen) {
        ::close(in_pipe[1]);
        in_pipe[1] = -1;
      }
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.TimedOut = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (run.StdinHeldOpen && in_pipe[1] >= 0) ::close(in_pipe[1]);
  if (run.StdoutNonBlocking) {
    drain();
    ::close(out_pipe[0]);
  }
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.TermSignal = WTERMSIG(status);
  result.CpuLimitReached = run.CpuSeconds > 0 && !result.TimedOut &&
                           (result.TermSignal == SIGXCPU || result.TermSignal == SIGKILL);
  if (run.StdoutPath.empty() && !run.StdoutClosed && !run.StdoutPipeClosedEarly && !run.StdoutNonBlocking) {
    result.Stdout = ReadFileBytes(out_path);
  }
  return result;
}

// Forks the holder and waits for its one-byte answer, so the lock is in place when the constructor
// returns. It takes a second process because fcntl locks of one process do not conflict with each
// other.
HeldLock::HeldLock(const std::string& path, long offset, long length) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
  Pid = ::fork();
  if (Pid < 0) throw std::runtime_error("fork");
  if (Pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);  // or the holder would wait for itself
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    // By the rule of fcntl, a length of 0 reaches to the end of the file, however far it grows.
    lock.l_len = length;
    // F_SETLK does not wait: a range locked by someone else gives 'n' at once.
    char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    char byte;
    // Blocks until the writing end is closed, by the destructor or by the end of the test process,
    // so a crashed test does not leave the holder behind.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char ok = 'n';
  // A holder that dies before answering closes the pipe, so the read returns 0 and counts as a
  // failure.
  if (::read(ready[0], &ok, 1) != 1 || ok != 'y') throw std::runtime_error("the holder could not lock " + path);
  ::close(ready[0]);
  Release = release[1];
}

// Release is closed before the wait, which would otherwise not return. Once the holder is reaped
// its lock is gone, so the next statement of the test finds the range free.
HeldLock::~HeldLock() {
  ::close(Release);
  int status = 0;
  ::waitpid(Pid, &status, 0);
}

}  // namespace kalvo::testing
