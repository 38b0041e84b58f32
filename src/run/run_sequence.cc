#include "run/run_sequence.h"

#include "calendar/run_date.h"
#include "calendar/run_once.h"
#include "events/lock_probe.h"
#include "events/shared_read.h"
#include "listing/paging.h"
#include "listing/record_match.h"
#include "run/help_screen.h"
#include "system/console_style.h"
#include "system/data_places.h"
#include "system/environment.h"
#include "system/fatal.h"
#include "system/terminal.h"

namespace kalvo::run {

namespace {

[[noreturn]] void EndRun(RunState& run, int status) {
  system::Flush(run.Out);
  system::ExitProcess(status);
}

MaybeUserError ApplyDirOption(RunState& run, int index) {
  std::string directory = DirectoryOfWord(run.Words[static_cast<std::size_t>(index - 1)]);
  if (directory.empty() || system::ChangeDirectory(directory) == 0) return std::nullopt;
  return UserError{ExitCode::DirOptionFailed, "Unable to switch to " + directory};
}

// KALVO and "=dir" words are entered when they are met, as their failures are user errors of their
// own; a fall-back that the rule chooses instead is entered here, as a KALVO directory is, so that
// the run returns from it and the run-once marker is looked for there first. One that can no
// longer be entered leaves the run here, as when there is none. With KALVO or an "=dir" word the
// rule falls back on nothing, and the facts are not asked for.
void EnterFallbackDataDir(RunState& run) {
  if (!run.DataDir.empty() || run.Options.DirGiven) return;
  system::DataDirChoice choice =
      system::ChooseDataDirectory(system::DataDirFactsNow(run.Options.DirGiven, events::HoldsMonthFile()));
  if (choice.Source == system::DataDirSource::Fallback && system::ChangeDirectory(choice.Dir) == 0) {
    run.DataDir = choice.Dir;
  }
}

// The start of the run up to the file block: every user error it meets comes back from here to the
// one place that reports it, and nothing of the error has been written on the way.
MaybeUserError PrepareListing(RunState& run, events::LockState& locks, calendar::CalendarState& calendar,
                              events::EventsState& events, listing::ListingState& listing) {
  if (MaybeUserError error = EnterDataDir(run)) return error;
  calendar.Clock = calendar::ReadRunClock();
  if (MaybeUserError error = ParseCommandLine(run)) return error;
  EnterFallbackDataDir(run);

  calendar::ProgramSearchPlaces places = calendar::PlacesOfThisProcess();
  if (run.Options.Once && calendar::CheckRunOnce(calendar.Clock, places) == calendar::RunOnceVerdict::AlreadyRanToday) {
    EndRun(run, 0);  // silently: nothing has been written
  }
  if (MaybeUserError error = events::LockingProbe(locks, places)) return error;

  listing.Page.PageLength = PageLengthFor(run.Options);
  ShowBanner(run.Options, run.Out);
  if (MaybeUserError error = calendar::ShowRunDate(calendar, run.Options, run.Words, run.Out)) return error;
  if (MaybeUserError error = events::OpenEventFiles(events, calendar.Selected, locks.SharingAvailable)) return error;
  listing::CountOpeningLines(listing.Page, events::ShowFileHeaders(events, calendar.Selected, run.Out));
  return std::nullopt;
}

}  // namespace

void RestoreStartDir(RunState& run) {
  if (run.DataDir.empty() && !run.Options.DirGiven) return;
  if (int error = system::RestoreDirectory(run.StartDir); error != 0) system::FatalErrorReport(error);
}

void ShowHelpAndExit(RunState& run, ExitCode code) {
  WriteHelpScreen(run.Out, run.Words, code, run.Options.NoColor);
  RestoreStartDir(run);
  EndRun(run, static_cast<int>(code));
}

void ShowUserErrorAndExit(RunState& run, const UserError& error) {
  system::WriteLine(run.Out, error.Line);
  ShowHelpAndExit(run, error.Code);
}

void ShowVersionAndExit(RunState& run) {
  system::WriteLine(run.Out, kVersionLine);
  RestoreStartDir(run);
  EndRun(run, 0);
}

MaybeUserError EnterDataDir(RunState& run) {
  if (run.DataDir.empty() || system::ChangeDirectory(run.DataDir) == 0) return std::nullopt;
  return UserError{ExitCode::DataDirFailed, "Unable to switch to " + run.DataDir};
}

MaybeUserError ParseCommandLine(RunState& run) {
  for (std::size_t i = 0; i < run.Words.size(); ++i) {
    int index = static_cast<int>(i + 1);
    switch (ApplyOptionWord(run.Options, run.Words[i], index)) {
      case WordEffect::Help: ShowHelpAndExit(run, ExitCode::Ok);
      case WordEffect::Version: ShowVersionAndExit(run);
      case WordEffect::Directory:
        if (MaybeUserError error = ApplyDirOption(run, index)) return error;
        break;
      case WordEffect::Option:
      case WordEffect::DateWord: break;
    }
  }
  return std::nullopt;
}

void ShowBanner(const RunOptions& options, system::ConsoleOut& out) {
  if (options.NoColor) {
    if (options.Clear) system::WriteChar(out, '\f');
  } else {
    // The old console's erase also homed the cursor; a terminal's leaves it where it was.
    std::string_view clear = out.Terminal ? system::kClearScreenHome : system::kClearScreen;
    system::Write(out, options.Clear ? clear : system::kBannerColour);
  }
  system::EndLine(out);
  system::Write(out, " \"Kalvo/PC II\" version 1.0 of April 10th");
  system::WriteStyle(out, options.NoColor, system::kWhiteOnBlack);
  system::EndLine(out);
  system::EndLine(out);
}

void FinishRun(RunState& run, events::EventsState& events) {
  events::CloseEventFiles(events);
  system::EndLine(run.Out);
  system::WriteStyle(run.Out, run.Options.NoColor, system::kYellowOnBlue);
  system::Write(run.Out, " That's all for KALVO! ");
  system::WriteStyle(run.Out, run.Options.NoColor, system::kYellowOnBlack);
  if (run.Options.Wait) {
    system::Write(run.Out, listing::kEnterPrompt);
    system::Flush(run.Out);
    system::SkipInputLine(run.In);
  } else {
    system::EndLine(run.Out);
  }
  RestoreStartDir(run);
  EndRun(run, 0);
}

void RunProgram(int argc, const char* const* argv) {
  system::InstallRunHandlers();
  events::LockState locks;
  locks.Dos = system::GetDosVersion();
  events::ResetSharedDriver();

  RunState run;
  system::HoldOutputForReport(run.Out.Fd, run.Out.Pending);
  system::ConsoleKind console = system::ExamineConsole();
  run.Out.Terminal = console.Terminal;
  run.Out.Utf8 = console.Utf8;
  if (console.Terminal) system::InstallTerminalHandlers();
  // Before the KALVO change, so that an 88 help screen is without colour too.
  run.Options = OptionDefaults(system::GetEnvironment("NO_COLOR"), system::GetEnvironment("TERM"));
  run.Words = SplitWords(argc, argv);
  run.DataDir = system::KalvoDirectory(system::GetEnvironment("KALVO"));
  run.StartDir = system::SaveCurrentDirectory();

  calendar::CalendarState calendar;
  static events::EventsState events;  // its two 16 KB buffers live for the whole run
  listing::ListingState listing;
  if (MaybeUserError error = PrepareListing(run, locks, calendar, events, listing)) ShowUserErrorAndExit(run, *error);
  listing::PrintKeyNotice(run.Options, listing.Page, run.Out);
  listing::ListingContext context{calendar, run.Options, listing, run.Out, run.In};
  listing::ListDay(context, events);
  FinishRun(run, events);
}

}  // namespace kalvo::run
