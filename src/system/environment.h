#pragma once
// The process environment and the running program's own place.
#include <optional>
#include <string>

namespace kalvo::system {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> GetEnvironment(const char* name);
// The name of a user by the user database; empty when it has none.
std::string UserName(unsigned uid);
// The directory the running program was loaded from, the one /proc/self/exe names; empty when
// unknown.
std::string RunningProgramDirectory();
// The same, from the name the program was started by (the kernel's AT_EXECFN; null when there is
// none): its directory when it is absolute and still resolves, else /proc/self/exe's.
std::string ProgramDirectoryOf(const char* started_by);
// Whether the processor and the system let the program use AVX2 and BMI1 (x86-64 only).
bool ProcessorHasAvx2AndBmi1();

}  // namespace kalvo::system
