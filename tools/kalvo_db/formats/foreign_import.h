#pragma once
// import's address books and calendars: the format of a file, and its entries for the personal file.
#include <string>
#include <string_view>
#include <vector>

#include "output/tool_output.h"

namespace kalvo::db {

// What a file to import holds.
enum class ImportFormat { Calendar, VCard, ICalendar };
// The format of a file's bytes: a vCard or an iCalendar file begins with its BEGIN line; anything
// else is read as a calendar file of the BSD program.
ImportFormat FormatOfContent(std::string_view bytes);
// Reads an address book (VCard) or a calendar app's file (ICalendar) and tells in output what it
// read and what it left out; adds the lines of each entry; Failed: the file is refused and nothing
// of it is imported, Findings: something left out.
ToolStatus ReadForeignFile(const std::string& path, std::string_view bytes, ImportFormat format,
                    std::vector<std::vector<std::string>>& entries, ToolOutput& output);

}  // namespace kalvo::db
