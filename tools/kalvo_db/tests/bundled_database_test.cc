// The bundled database in data/: what kalvo-db check and fix say of every file, and what only the
// bundled database promises besides: enough on every day, headers that name their month, and a
// personal file with one of each kind of entry to copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/run_date.h"
#include "entries/entry.h"
#include "entries/event_lines.h"
#include "events/event_files.h"
#include "events/event_format.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using Problems = std::vector<std::string>;

constexpr int kLeastEventsPerDay = 3;
constexpr int kLeastBirthdaysPerDay = 1;

std::string MonthFileName(int month) {
  std::array<char, 9> name = events::MonthFileNameFor(month);
  return std::string(name.data(), name.size());
}

// The bundled files: the twelve month files, then the personal file.
std::vector<std::string> BundledNames() {
  std::vector<std::string> names;
  for (int month = 1; month <= 12; ++month) names.push_back(MonthFileName(month));
  names.push_back(std::string(events::kOwnFileName));
  return names;
}

// The lines of a file without their line ends, cut at CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find(kLineEnd); end != std::string::npos; end = bytes.find(kLineEnd, start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// The value of two digits; -1 when they are not two digits.
int TwoDigits(std::string_view field) {
  if (field.size() != 2 || field[0] < '0' || field[0] > '9' || field[1] < '0' || field[1] > '9') return -1;
  return (field[0] - '0') * 10 + (field[1] - '0');
}

// What kalvo-db check and fix --dry-run say of the files: no finding, nothing fix would change.
Problems ToolProblems(const std::string& dir) {
  std::vector<std::string> paths;
  for (const std::string& name : BundledNames()) paths.push_back(dir + "/" + name);
  std::vector<std::string> check = {"check"}, fix = {"fix", "--dry-run"};
  check.insert(check.end(), paths.begin(), paths.end());
  fix.insert(fix.end(), paths.begin(), paths.end());
  Problems problems;
  kalvo::testing::ProgramResult checked = testing::RunToolProcess(check);
  if (checked.Status != 0 || checked.Stdout != "kalvo-db check: 13 files checked, no findings\n") {
    problems.push_back("kalvo-db check, status " + std::to_string(checked.Status) + ":\n" + checked.Stdout);
  }
  kalvo::testing::ProgramResult fixed = testing::RunToolProcess(fix);
  if (fixed.Status != 0) problems.push_back("kalvo-db fix --dry-run, status " + std::to_string(fixed.Status));
  for (const std::string& line : testing::LinesWith(fixed.Stdout, ": ")) {
    if (line.find(": already canonical, left as it is") == std::string::npos) problems.push_back(line);
  }
  return problems;
}

// A header line first, naming its month in a month file; no Ctrl-Z, which a file for Linux needs not.
Problems FrameProblems(const std::string& name, const std::string& bytes, const std::vector<std::string>& lines) {
  Problems problems;
  int month = MonthOfFileName(name);
  if (lines.empty() || lines[0].empty() || lines[0][0] != events::kHeaderMark) {
    problems.push_back(name + ": no header line");
  } else if (month != 0 && lines[0].find(calendar::MonthNames[month]) == std::string::npos) {
    problems.push_back(name + ": the header line does not name its month");
  }
  if (bytes.find(events::kCtrlZ) != std::string::npos) problems.push_back(name + ": holds a Ctrl-Z");
  return problems;
}

// In a month file, every day holds at least three events in history and one birthday, each with
// its year; a continuation line is part of the entry before it and counts for nothing.
Problems DayMinimumProblems(const std::string& name, const std::vector<std::string>& lines) {
  Problems problems;
  int month = MonthOfFileName(name);
  if (month == 0) return problems;
  std::array<int, 32> events{}, birthdays{};
  for (const std::string& line : lines) {
    if (line.size() < 10 || line[9] == 'C' || TwoDigits(line.substr(1, 2)) != month) continue;
    int day = TwoDigits(line.substr(3, 2));
    bool has_year = std::all_of(line.begin() + 5, line.begin() + 9, [](char c) { return c >= '0' && c <= '9'; });
    if (day < 1 || day > 31 || !has_year) continue;
    if (line[0] == 'S') ++events[static_cast<std::size_t>(day)];
    if (line[0] == 'B') ++birthdays[static_cast<std::size_t>(day)];
  }
  for (int day = 1; day <= DaysIn(month); ++day) {  // February with its 29th
    char date[8];
    std::snprintf(date, sizeof date, "%02d-%02d", month, day);
    auto at = static_cast<std::size_t>(day);
    if (events[at] < kLeastEventsPerDay) {
      problems.push_back(name + ": " + date + " has " + std::to_string(events[at]) + " events in history");
    }
    if (birthdays[at] < kLeastBirthdaysPerDay) {
      problems.push_back(name + ": " + date + " has " + std::to_string(birthdays[at]) + " birthdays");
    }
  }
  return problems;
}

bool IsWildcard(std::string_view field) { return FormOf(field[0], field[1]) == PairForm::Wildcard; }

// The personal file shows one of each kind of entry a user may want to copy.
Problems PersonalKindProblems(const std::string& name, const std::vector<std::string>& lines) {
  Problems problems;
  if (name != events::kOwnFileName) return problems;
  bool birthday = false, whole_month = false, every_month = false, weekday = false, comment = false;
  for (const std::string& line : lines) {
    if (line.size() < 10 || line == kClosingLine) continue;
    std::string_view month = std::string_view(line).substr(1, 2), day = std::string_view(line).substr(3, 2);
    bool weekday_flag = line[9] >= '1' && line[9] <= '7';
    birthday |= line[0] == 'B' && TwoDigits(month) > 0 && TwoDigits(day) > 0;
    whole_month |= line[0] == 'R' && TwoDigits(month) > 0 && IsWildcard(day) && !weekday_flag;
    every_month |= line[0] == 'R' && IsWildcard(month) && TwoDigits(day) > 0;
    weekday |= line[0] == 'R' && weekday_flag;
    comment |= line[0] == '*';
  }
  if (!birthday) problems.push_back(name + ": no birthday");
  if (!whole_month) problems.push_back(name + ": no reminder for a whole month");
  if (!every_month) problems.push_back(name + ": no reminder for every month");
  if (!weekday) problems.push_back(name + ": no weekday reminder");
  if (!comment) problems.push_back(name + ": no comment line");
  return problems;
}

// Everything wrong with the database in dir, one problem a line.
Problems DatabaseProblems(const std::string& dir) {
  Problems problems = ToolProblems(dir);
  for (const std::string& name : BundledNames()) {
    std::string bytes = kalvo::testing::ReadFileBytes(dir + "/" + name);
    std::vector<std::string> lines = LinesOf(bytes);
    for (const Problems& more : {FrameProblems(name, bytes, lines), DayMinimumProblems(name, lines),
                                 PersonalKindProblems(name, lines)}) {
      problems.insert(problems.end(), more.begin(), more.end());
    }
  }
  return problems;
}

std::string Listed(const Problems& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(BundledDatabase, ChecksCleanIsCanonicalAndHasEnoughOnEveryDay) {
  EXPECT_EQ("", Listed(DatabaseProblems(DATA_DIR)));
}

// The same checks on a copy of the database with one fault planted in one file.

// The bytes without the lines that start with prefix.
std::string WithoutLines(const std::string& bytes, std::string_view prefix) {
  std::string kept;
  for (const std::string& line : LinesOf(bytes)) {
    if (!line.starts_with(prefix)) kept += line + std::string(kLineEnd);
  }
  return kept;
}

// The bytes with the first line that starts with prefix given other columns from `at` on.
std::string WithColumns(const std::string& bytes, std::string_view prefix, std::size_t at, std::string_view columns) {
  std::string changed;
  bool done = false;
  for (std::string line : LinesOf(bytes)) {
    if (!done && line.starts_with(prefix)) {
      line.replace(at, columns.size(), columns);
      done = true;
    }
    changed += line + std::string(kLineEnd);
  }
  EXPECT_TRUE(done) << "no line starts with " << prefix;
  return changed;
}

std::string ReplacedOnce(std::string bytes, std::string_view from, std::string_view to) {
  std::size_t at = bytes.find(from);
  EXPECT_NE(std::string::npos, at) << "not found: " << from;
  return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

struct PlantedFault {
  const char* Name;
  const char* File;
  std::function<std::string(const std::string&)> Plant;
  const char* Found;  // a part of one of the problems it must give
  friend void PrintTo(const PlantedFault& c, std::ostream* os) { *os << c.Name; }
};

const PlantedFault kPlantedFaults[] = {
    {"DateCheckedByKalvoDb", "KALVO.APR", [](const std::string& b) { return WithColumns(b, "B04", 3, "31"); },
     "KALVO.APR:2: warning: date columns \"0431\" match no date: there is no day 31 in April"},
    {"LineEndMendedByFix", "KALVO.JUN", [](const std::string& b) { return ReplacedOnce(b, "\r\n", "\r"); },
     "KALVO.JUN: would change: 1 line end to CR LF"},
    {"HeaderOfAnotherMonth", "KALVO.MAR", [](const std::string& b) { return ReplacedOnce(b, "March", "April"); },
     "KALVO.MAR: the header line does not name its month"},
    {"CtrlZAtTheEnd", "KALVO.SEP", [](const std::string& b) { return b + "\x1A"; }, "KALVO.SEP: holds a Ctrl-Z"},
    {"ADayWithoutHistory", "KALVO.JUL", [](const std::string& b) { return WithoutLines(b, "S0714"); },
     "KALVO.JUL: 07-14 has 0 events in history"},
    {"NoBirthdayOnTheLeapDay", "KALVO.FEB", [](const std::string& b) { return WithoutLines(b, "B0229"); },
     "KALVO.FEB: 02-29 has 0 birthdays"},
    {"NoCommentInThePersonalFile", "KALVO.OWN", [](const std::string& b) { return WithoutLines(b, "*"); },
     "KALVO.OWN: no comment line"},
};

class PlantedFaults : public ::testing::TestWithParam<PlantedFault> {};

TEST_P(PlantedFaults, AreFoundInACopyOfTheDatabase) {
  const PlantedFault& fault = GetParam();
  kalvo::testing::TempDir dir;
  for (const std::string& name : BundledNames()) {
    kalvo::testing::CopyTree(std::string(DATA_DIR) + "/" + name, dir / name);
  }
  std::string path = dir / fault.File;
  kalvo::testing::WriteFileBytes(path, fault.Plant(kalvo::testing::ReadFileBytes(path)));
  std::string found = Listed(DatabaseProblems(dir.Path));
  EXPECT_NE(std::string::npos, found.find(fault.Found)) << found;
}

INSTANTIATE_TEST_SUITE_P(Copy, PlantedFaults, ::testing::ValuesIn(kPlantedFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
