#pragma once
// Birthdays and anniversaries from address books: vCard 2.1, 3.0 and 4.0 files (.vcf) as phones,
// Google Contacts, Apple Contacts, Nextcloud and Thunderbird export them.
#include <string>
#include <string_view>

#include "formats/foreign_read.h"

namespace kalvo::db {

// A card's date, read: month and day, and the year columns ("    " when the card gives none).
struct CardDate {
  int Month = 0, Day = 0;
  std::string Year = "    ";
};
// Reads a BDAY or ANNIVERSARY value ("1990-07-04", "19900704", "--0704", "--07-04", with or
// without a time after 'T'); omit_year is the year that X-APPLE-OMIT-YEAR names as a stand-in.
// The reason when it is no date the event files can hold, or "".
std::string ReadCardDate(std::string_view value, std::string_view omit_year, CardDate& date);
// Every card with a BDAY as a B entry "NAME born", every ANNIVERSARY as an R entry, with the
// years the cards give.
ForeignRead ReadVCards(std::string_view bytes);

}  // namespace kalvo::db
