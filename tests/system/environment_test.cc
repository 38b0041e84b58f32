#include "system/environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace kalvo::system {
namespace {

namespace fs = std::filesystem;

// Where this test program lies, as /proc/self/exe names it; empty without /proc.
std::string ProcDirectory() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

// The program's directory from the name it was started by, which the kernel resolved: the same
// directory /proc/self/exe names, whichever way the name leads there or when it cannot tell.
TEST(ProgramDirectory, IsTheOneProcNamesByEveryName) {
  const std::string proc = ProcDirectory();
  if (proc.empty()) GTEST_SKIP() << "needs /proc/self/exe";
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  kalvo::testing::TempDir dir;
  fs::create_symlink(exe, dir / "linked");
  fs::create_directory(dir / "sub");
  kalvo::testing::WriteFileBytes(dir / "sub/other", "");
  const struct {
    const char* What;
    std::string Name;
  } kNames[] = {
      {"its own absolute name", exe},
      {"a link to it elsewhere", dir / "linked"},
      {"a way through '..'", dir / "sub/../linked"},
      {"a relative name, of no use once the directory may have changed",
       fs::relative(dir / "sub/other").string()},
      {"an absolute name that no longer resolves", dir / "gone"},
  };
  for (const auto& name : kNames) EXPECT_EQ(proc, ProgramDirectoryOf(name.Name.c_str())) << name.What;
  EXPECT_EQ(proc, ProgramDirectoryOf(nullptr)) << "no name at all";
  EXPECT_EQ(proc, RunningProgramDirectory()) << "this process";
}

// The name alone decides when it resolves: a name in another directory than /proc's (here of a
// plain file, as no program is started) is placed there, its links resolved.
TEST(ProgramDirectory, IsTheResolvedNamesDirectory) {
  kalvo::testing::TempDir dir;
  fs::create_directory(dir / "bin");
  kalvo::testing::WriteFileBytes(dir / "bin/prog", "");
  fs::create_symlink("bin/prog", dir / "link");
  const std::string real = fs::canonical(dir.Path).string() + "/bin";
  EXPECT_EQ(real, ProgramDirectoryOf((dir / "bin/prog").c_str()));
  EXPECT_EQ(real, ProgramDirectoryOf((dir / "link").c_str()));
}

}  // namespace
}  // namespace kalvo::system
