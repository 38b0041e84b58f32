#pragma once
// What reading an address book or a calendar app's file gives: the entries for the personal file,
// what was left out and why, or why the whole file is refused.
#include <string>
#include <vector>

#include "entries/entry.h"

namespace kalvo::db {

// One entry read from an address book or a calendar, for the personal file, with the line its
// card or event starts on.
struct ImportedEntry {
  int Line = 0;
  NewEntry Entry;
};
// A card or an event that is not imported, and why.
struct LeftOut {
  int Line = 0;
  std::string Why;
};
// Something said of a card or an event that is imported, with the line it starts on.
struct Remark {
  int Line = 0;
  std::string Text;
};
// What came of reading one address book or calendar file.
struct ForeignRead {
  int RefusedLine = 0;  // not 0: nothing of the file is imported
  std::string Refused;
  int Items = 0;        // the cards or events it holds
  std::vector<ImportedEntry> Entries;
  std::vector<LeftOut> Left;
  std::vector<Remark> Warnings;  // imported, but not all of it as the file has it: a line passed over, a rule's end
                                 // or its exceptions
  std::vector<Remark> Notes;     // imported, with a word on how: a day that its time zone moved
  int OneOffEvents = 0;          // events of one date, which the listing now shows every year
};

}  // namespace kalvo::db
