#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace kalvo::testing {

std::map<std::string, std::optional<std::string>> BaseEnvironment() {
  return {{"PATH", std::string("/usr/bin:/bin")}, {"TZ", std::string("UTC")}};
}

ExecArrays::ExecArrays(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env) {
  for (const auto& [name, value] : env) {
    if (value) EnvStrings.push_back(name + "=" + *value);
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
    if (run.StderrToStdout) ::dup2(1, 2);
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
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
  for (;;) {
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
  if (run.StdoutPath.empty() && !run.StdoutClosed && !run.StdoutPipeClosedEarly && !run.StdoutNonBlocking) {
    result.Stdout = ReadFileBytes(out_path);
  }
  return result;
}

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
    lock.l_len = length;
    char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    char byte;
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char ok = 'n';
  if (::read(ready[0], &ok, 1) != 1 || ok != 'y') throw std::runtime_error("the holder could not lock " + path);
  ::close(ready[0]);
  Release = release[1];
}

HeldLock::~HeldLock() {
  ::close(Release);
  int status = 0;
  ::waitpid(Pid, &status, 0);
}

}  // namespace kalvo::testing
