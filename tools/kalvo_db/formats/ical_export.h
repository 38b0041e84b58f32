#pragma once
// The event files as one iCalendar file (written with libical) that any calendar app can take in.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// One event file to export: its name, which tells a month file's month, and its bytes.
struct ExportSource {
  std::string Path;
  std::string Bytes;
};

// The iCalendar text and what went into it.
struct ExportedCalendar {
  std::string Text;          // CR LF, folded at 75 octets, escaped as RFC 5545 says
  int Events = 0;
  int LeftOut = 0;           // entries the listing never shows (a date that matches no day)
  int ConvertedLines = 0;    // lines whose bytes were not UTF-8 and were read as code page 437
  int BlankedControls = 0;   // control characters of the texts written as blanks: iCalendar has no place for them
};

// Every entry the listing can show as an all-day event: a dated entry yearly on its month and day
// from its own year on (from 2000 for one without a year or of a year before 1900), an every-month
// entry monthly, an every-day entry daily within its month, a weekday line weekly within its month;
// the summary as the listing prints the entry ("In 1770 ..."), with each control character a blank
// (ESC, BEL, DEL, C1 controls and direction marks reach no calendar app; a TAB stays), its section
// as the category, and a UID made from the entry itself, so that the same entry keeps its UID.
// Comments ('*') and header lines are left out. stamp is the DTSTAMP of every event.
ExportedCalendar ExportICalendar(const std::vector<ExportSource>& files, std::time_t stamp);

}  // namespace kalvo::db
