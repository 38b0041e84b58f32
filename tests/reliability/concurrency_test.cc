// Many users at once on one shared program file and one database, as start-up files run them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <latch>
#include <thread>

#include "support/installation.h"

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kRuns = 64;

struct ManyCase {
  const char* Name;
  std::vector<std::string> Words;
  bool Once;
  friend void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.Name; }
};

const ManyCase kManyCases[] = {
    {"Colour", {}, false},
    {"NoColorOnce", {"NOCOLOR"}, true},
    {"ColourOnce", {}, true},
};

// The program file's time stamp in UTC (the runs have TZ=UTC), to the second.
sys_seconds StampOf(const std::string& path) {
  return floor<seconds>(fs::file_time_type::clock::to_sys(fs::last_write_time(path)));
}

class ManyAtOnce : public ::testing::TestWithParam<ManyCase> {};

TEST_P(ManyAtOnce, EveryRunListsAsOneRunAlone) {
  const ManyCase& c = GetParam();
  Installation installation;
  CopyTree(std::string(DATA_DIR) + "/KALVO.DEC", installation.Data + "/KALVO.DEC");
  CopyTree(std::string(DATA_DIR) + "/KALVO.OWN", installation.Data + "/KALVO.OWN");
  // A stamp of another day, so that the first ONCE run goes on.
  fs::last_write_time(installation.Program, fs::last_write_time(installation.Program) - hours(24 * 400));
  sys_seconds stamp_before = StampOf(installation.Program);
  std::string data_before = RecordTree(installation.Data);

  ProgramResult alone = RunWhole(installation.Run(c.Words));  // without ONCE, the stamp stays
  ASSERT_EQ(0, alone.Status);
  ASSERT_EQ(stamp_before, StampOf(installation.Program));

  std::vector<std::string> words = c.Words;
  if (c.Once) words.push_back("ONCE");
  std::vector<ProgramResult> results(kRuns);
  std::latch start(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      ProgramRun run = installation.Run(words);
      run.TimeoutSeconds = 60;
      start.arrive_and_wait();
      results[static_cast<std::size_t>(i)] = RunWhole(run);
    });
  }
  for (std::thread& thread : threads) thread.join();

  int listed = 0;
  for (int i = 0; i < kRuns; ++i) {
    const ProgramResult& result = results[static_cast<std::size_t>(i)];
    EXPECT_FALSE(result.TimedOut) << "run " << i;
    EXPECT_EQ(0, result.TermSignal) << "run " << i;
    EXPECT_EQ(0, result.Status) << "run " << i;
    if (result.Stdout == alone.Stdout) {
      ++listed;
    } else {
      // A ONCE run that finds the day marked by another ends without a byte of output.
      EXPECT_TRUE(c.Once && result.Stdout.empty()) << "run " << i << " printed " << result.Stdout.size() << " bytes";
    }
  }
  EXPECT_EQ(data_before, RecordTree(installation.Data));
  if (!c.Once) {
    EXPECT_EQ(kRuns, listed);
    EXPECT_EQ(stamp_before, StampOf(installation.Program));
    return;
  }
  EXPECT_GE(listed, 1);
  // The clock's date and time, to the even second: 1991-12-16 10:00:00.
  EXPECT_EQ(sys_days(year(1991) / 12 / 16) + hours(10), StampOf(installation.Program));
  ProgramRun later = installation.Run(words);
  ProgramResult again = RunWhole(later);
  EXPECT_EQ(0, again.Status);
  EXPECT_EQ("", again.Stdout);
}

INSTANTIATE_TEST_SUITE_P(SharedCopy, ManyAtOnce, ::testing::ValuesIn(kManyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::testing
