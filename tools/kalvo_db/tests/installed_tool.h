#pragma once
// kalvo-db as an install leaves it beside a database, run as a whole process with a home of its own.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_owner.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::db::testing {

// kalvo-db in bin/ and the bundled database in share/kalvo/, as an install leaves them.
struct InstalledTool {
  InstalledTool() {
    kalvo::testing::CopyTree(KALVO_DB_PATH, Tool);
    for (const char* month : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
      kalvo::testing::CopyTree(std::string(DATA_DIR) + "/KALVO." + month, Data + "/KALVO." + month);
    }
    kalvo::testing::CopyTree(std::string(DATA_DIR) + "/KALVO.OWN", Data + "/KALVO.OWN.sample");
    kalvo::testing::CopyTree(std::string(DATA_DIR) + "/KALVO.OWN", Data + "/KALVO.OWN");
  }
  // A run with HOME at Root/home and nothing else of the caller's; report and errors together.
  kalvo::testing::ProgramRun Process(const std::vector<std::string>& args) const {
    kalvo::testing::ProgramRun run;
    run.Program = Tool;
    run.Args = args;
    run.Env = kalvo::testing::BaseEnvironment();
    run.Env["HOME"] = Home;
    run.StderrToStdout = true;
    run.RunAsUid = As;
    return run;
  }
  kalvo::testing::ProgramResult Run(const std::vector<std::string>& args, const std::string& xdg_data_home = "",
                    const std::string& lock_wait = "") const {
    kalvo::testing::ProgramRun run = Process(args);
    if (!xdg_data_home.empty()) run.Env["XDG_DATA_HOME"] = xdg_data_home;
    if (!lock_wait.empty()) run.Env["KALVO_DB_LOCK_WAIT"] = lock_wait;
    return kalvo::testing::RunWhole(run);
  }
  // Lets every user reach the tool and the database, for a run as another user.
  void OpenToEveryone() const {
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(Root.Path)) {
      if (!entry.is_symlink()) std::filesystem::permissions(entry.path(), std::filesystem::perms::group_read | std::filesystem::perms::others_read |
                                                              (entry.is_directory() ? std::filesystem::perms(0711) : std::filesystem::perms::none),
                                               std::filesystem::perm_options::add);
    }
    std::filesystem::permissions(Root.Path, std::filesystem::perms(0755));
  }
  // From now on runs as the unprivileged user where the tests run as root and may become another
  // user (else as the test's own user): the database root's, the home the user's, as after an
  // install. Empty, or why it cannot.
  std::string AsUnprivilegedUser() {
    std::optional<unsigned> user = kalvo::testing::UnprivilegedUser();
    if (!user) return "";
    if (std::string missing = kalvo::testing::MissingSecondUser(); !missing.empty()) return missing;
    std::filesystem::create_directories(Home);
    OpenToEveryone();
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(Home)) {
      kalvo::testing::SetOwner(entry.path(), *user, *user, true);
    }
    kalvo::testing::SetOwner(Home, *user, *user);
    As = user;
    return "";
  }
  std::optional<unsigned> As;
  kalvo::testing::TempDir Root;
  std::string Tool = Root / "bin/kalvo-db";
  std::string Data = Root / "share/kalvo";
  std::string Home = Root / "home";
  std::string Personal = Root / "home/.local/share/kalvo";
};

// Whether a run's output holds a text.
inline bool Has(const kalvo::testing::ProgramResult& result, const std::string& text) {
  return result.Stdout.find(text) != std::string::npos;
}

}  // namespace kalvo::db::testing
