#pragma once
// The search for the program's own file, whose time stamp and first bytes the run uses.
#include <string>
#include <string_view>

namespace kalvo::calendar {

// The name the search looks for, whatever name the program was started under.
inline constexpr std::string_view kProgramFileName = "VUDORER2.EXE";

// Where the search looks after the current directory.
struct ProgramSearchPlaces {
  std::string ProgramDirectory;  // the running program's own directory; empty: none
  std::string Path;              // the value of PATH
};

// The outcome of a search.
struct ProgramFile {
  bool Found = false;
  std::string Path;  // where it was opened; the bare name when not found
  int Handle = -1;   // the candidate's open, read and write (read only for a running program), for
                     // the caller to use and close; -1 when not found
};

// The places of this process: /proc/self/exe's directory and PATH.
ProgramSearchPlaces PlacesOfThisProcess();
// The current directory, then the program's directory, then each PATH entry: the first
// candidate that can be opened with read and write access, and that open, which its caller would
// otherwise make again.
ProgramFile FindProgramFile(std::string_view name, const ProgramSearchPlaces& places);

}  // namespace kalvo::calendar
