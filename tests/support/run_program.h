#pragma once
// Runs a program as a whole process, the way a shell start-up file would.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::testing {

// How one run is set up.
struct ProgramRun {
  std::string Program;
  std::vector<std::string> Args;                            // argv[1..]
  std::map<std::string, std::optional<std::string>> Env;     // nullopt: removed
  std::string Cwd;                                          // empty: the test's own
  std::optional<std::string> Stdin;                         // bytes; nullopt: an empty input
  bool StdinHeldOpen = false;       // stdin a pipe that stays open and silent (a user who never answers)
  bool StdinNonBlocking = false;    // with StdinHeldOpen: its reading end non-blocking, as a terminal left so
  bool StdinClosed = false;         // fd 0 closed
  std::string StdinPath;            // stdin opened on this path (a directory makes every read fail)
  bool StdoutClosed = false;        // fd 1 closed
  std::string StdoutPath;           // stdout to this file (for example /dev/full) instead of captured
  bool StdoutPipeClosedEarly = false;  // stdout a pipe whose reader is gone
  bool StdoutNonBlocking = false;   // stdout a non-blocking pipe whose reader starts only after 300 ms
  bool StderrToStdout = false;      // fd 2 the same as fd 1: the report and the errors in one text
  std::string StderrPath;           // else fd 2 to this file (made or emptied) instead of the test's own
  std::string SignalWhenOutputHas;  // once the output holds this, send Signal
  int Signal = 0;
  std::function<void()> ActWhenOutputHas;  // at that moment, before any Signal, run this too
  bool CloseStdinWhenOutputHas = false;    // at that moment, after any Signal, close stdin's writing end (StdinHeldOpen)
  bool ContinueWhenStopped = false;  // each stop is answered with SIGCONT (the run in a process group of its own)
  int TimeoutSeconds = 20;
  long AddressSpaceLimit = 0;  // bytes of address space the run may take (RLIMIT_AS); 0: no limit
  int CpuSeconds = 0;          // seconds of processor time the run may take (RLIMIT_CPU); 0: no limit
  std::optional<unsigned> RunAsUid;  // run as this user, its group and no other group (as root only);
                                     // Program must be within its reach: a ProgramCopy
};

// What came of it.
struct ProgramResult {
  int Status = -1;      // exit status, or -1 after a signal
  int TermSignal = 0;   // the signal that ended it
  bool TimedOut = false;
  bool CpuLimitReached = false;  // ended at its CpuSeconds of processor time
  std::string Stdout;
  std::vector<int> StopSignals;  // every signal that stopped it, in order
  long MaxResidentKb = 0;         // with an AddressSpaceLimit: the most memory it was seen to hold at once
};

// Runs it to its end. A SIGQUIT leaves no core file.
ProgramResult RunWhole(const ProgramRun& run);

// Another process holding a write lock on a byte range of a file, until destroyed.
struct HeldLock {
  HeldLock(const std::string& path, long offset, long length);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  int Pid = -1;
  int Release = -1;  // closing it lets the holder go
};
// The argv and envp arrays execve takes, with the strings they point into; built before fork.
// A run without KALVO_TEST_CLOCK also gets the caller's libfaketime variables, if any.
struct ExecArrays {
  ExecArrays(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::optional<std::string>>& env);
  ExecArrays(const ExecArrays&) = delete;
  ExecArrays& operator=(const ExecArrays&) = delete;
  std::vector<std::string> ArgStrings, EnvStrings;
  std::vector<char*> Argv, Envp;  // each ends in a null pointer
};

// The environment every whole run starts from: TZ=UTC and nothing of the caller's (a run on the
// real clock gets libfaketime's variables too, when the suite runs under it). No PATH either: ONCE
// looks along it for a program file to mark, and an installed copy there would be marked instead.
std::map<std::string, std::optional<std::string>> BaseEnvironment();

}  // namespace kalvo::testing
