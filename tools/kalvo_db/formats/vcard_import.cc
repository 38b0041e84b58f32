#include "formats/vcard_import.h"

#include <algorithm>

#include "formats/content_lines.h"
#include "text/code_page.h"
#include "entries/entry.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Address books that keep a birthday without its year still write one: Apple's 1604 (named by
// X-APPLE-OMIT-YEAR, and written without it by the phones that copy it) and 0000.
bool IsStandInYear(std::string_view year, std::string_view omit_year) {
  return year == omit_year || year == "1604" || year == "0000";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Splits a structured value (N) at the ';' that are not escaped.
std::vector<std::string> SplitComponents(std::string_view value) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back().push_back(value[i]);
      parts.back().push_back(value[++i]);
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(value[i]);
    }
  }
  return parts;
}

// Undoes the backslash escapes of a text value; vCard 2.1 escapes only the ';'.
std::string Unescape(std::string_view text, bool version21) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char next = text[i + 1];
    if (next == ';' || (!version21 && (next == ',' || next == '\\'))) {
      out.push_back(next);
      ++i;
    } else if (!version21 && (next == 'n' || next == 'N')) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// A property's value as UTF-8 bytes, its transfer encoding and character set undone; the reason
// when that cannot be done, or "".
std::string DecodedValue(const Property& property, std::string& value) {
  value = property.Value;
  std::string encoding = Upper(ParamOf(property, "ENCODING"));
  if (encoding == "QUOTED-PRINTABLE" || HasBareParam(property, "QUOTED-PRINTABLE")) {
    value = DecodeQuotedPrintable(value);
  } else if (!encoding.empty() && encoding != "8BIT" && encoding != "7BIT") {
    return "its " + property.Name + " is encoded as " + encoding;
  }
  std::string charset = Upper(ParamOf(property, "CHARSET"));
  if (!charset.empty() && charset != "UTF-8" && charset != "US-ASCII") {
    std::string utf8;
    if (!ToUtf8(value, charset, utf8)) return "its " + property.Name + " is not in the character set " + charset;
    value = utf8;
  }
  if (!IsValidUtf8(value)) return "its " + property.Name + " is not valid UTF-8";
  return "";
}

// One card between BEGIN:VCARD and END:VCARD.
struct Card {
  int Line = 0;
  std::string Version;
  std::vector<std::pair<int, Property>> Properties;  // with their lines
  int BadLine = 0;                                   // a line that is no property
};

// The card's name: FN, or else the parts of N in the order they are spoken.
std::string NameOf(const Card& card, bool version21, std::string& reason) {
  std::string from_n;
  for (const auto& [line, property] : card.Properties) {
    if (property.Name != "FN" && property.Name != "N") continue;
    std::string value;
    if (std::string why = DecodedValue(property, value); !why.empty()) {
      reason = why;
      continue;
    }
    if (property.Name == "FN") {
      std::string name = OneLine(Unescape(value, version21));
      if (!name.empty()) return name;
      continue;
    }
    std::vector<std::string> parts = SplitComponents(value);
    parts.resize(5);
    std::string joined;
    for (std::size_t index : {3u, 1u, 2u, 0u, 4u}) {  // prefix, given, additional, family, suffix
      std::string part = OneLine(Unescape(parts[index], version21));
      if (!part.empty()) joined += (joined.empty() ? "" : " ") + part;
    }
    if (from_n.empty()) from_n = joined;
  }
  return from_n;
}

// Whether a property is a wedding day: ANNIVERSARY (4.0), its older X- names, or Apple's and
// Google's labelled date.
bool IsAnniversary(const Card& card, const Property& property) {
  if (property.Name == "ANNIVERSARY" || property.Name == "X-ANNIVERSARY" ||
      property.Name == "X-EVOLUTION-ANNIVERSARY") {
    return true;
  }
  if (property.Name != "X-ABDATE" || property.Group.empty()) return false;
  for (const auto& [line, label] : card.Properties) {
    if (label.Name == "X-ABLABEL" && label.Group == property.Group) {
      return Upper(label.Value).find("ANNIVERSARY") != std::string::npos;
    }
  }
  return false;
}

void ReadCard(const Card& card, ForeignRead& read) {
  ++read.Items;
  bool version21 = card.Version == "2.1";
  std::string name_reason;
  std::string name = NameOf(card, version21, name_reason);
  std::vector<std::pair<int, const Property*>> dates;
  for (const auto& [line, property] : card.Properties) {
    if (property.Name == "BDAY" || IsAnniversary(card, property)) dates.emplace_back(line, &property);
  }
  if (dates.empty()) return;  // a card without dates is no entry, and nothing is lost
  if (card.BadLine != 0) {
    read.Left.push_back({card.BadLine, "the card of " + (name.empty() ? "no name" : name) +
                                           " holds a line that is no property (no ':' after a name)"});
    return;
  }
  if (name.empty()) {
    read.Left.push_back({card.Line, name_reason.empty() ? "a card with a date but no name (no FN or N)"
                                                        : "a card whose name cannot be read: " + name_reason});
    return;
  }
  std::vector<std::string> seen;  // an anniversary written twice (ANNIVERSARY and X-ANNIVERSARY) is one
  for (const auto& [line, property] : dates) {
    bool birthday = property->Name == "BDAY";
    std::string what = std::string(birthday ? "the birthday" : "the anniversary") + " of " + name;
    if (Upper(ParamOf(*property, "VALUE")) == "TEXT") {
      read.Left.push_back({line, what + " is a text, \"" + OneLine(property->Value) + "\", not a date"});
      continue;
    }
    CardDate date;
    if (std::string why = ReadCardDate(property->Value, ParamOf(*property, "X-APPLE-OMIT-YEAR"), date);
        !why.empty()) {
      read.Left.push_back({line, what + ", \"" + OneLine(property->Value) + "\": " + why});
      continue;
    }
    ImportedEntry entry;
    entry.Line = line;
    entry.Entry.Type = birthday ? 'B' : 'R';
    entry.Entry.Date = DateColumnsOf(date.Month, date.Day);
    entry.Entry.Year = date.Year;
    entry.Entry.Texts.push_back(name + (birthday ? " born" : " anniversary"));
    std::string key = std::string(1, entry.Entry.Type) + entry.Entry.Date + entry.Entry.Year;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    read.Entries.push_back(std::move(entry));
  }
}

bool IsMark(std::string_view line, std::string_view mark) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return Upper(line) == mark;
}

}  // namespace

std::string ReadCardDate(std::string_view value, std::string_view omit_year, CardDate& date) {
  std::string text = OneLine(std::string(value));
  std::string_view rest = text;
  if (std::size_t t = rest.find_first_of("Tt"); t != std::string_view::npos) rest = rest.substr(0, t);
  std::string year, month, day;
  if (rest.substr(0, 3) == "---") return "a day without a month";
  if (rest.substr(0, 2) == "--") {
    rest.remove_prefix(2);
    if (rest.size() == 5 && rest[2] == '-') {
      month = rest.substr(0, 2), day = rest.substr(3);
    } else if (rest.size() == 4) {
      month = rest.substr(0, 2), day = rest.substr(2);
    }
  } else if (rest.size() == 10 && rest[4] == '-' && rest[7] == '-') {
    year = rest.substr(0, 4), month = rest.substr(5, 2), day = rest.substr(8);
  } else if (rest.size() == 8) {
    year = rest.substr(0, 4), month = rest.substr(4, 2), day = rest.substr(6);
  } else if ((rest.size() == 4 || (rest.size() == 7 && rest[4] == '-')) && AllDigits(rest.substr(0, 4))) {
    return "a year or a month without a day";
  }
  if (month.empty() || !AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return "not a date";
  date.Month = Number(month);
  date.Day = Number(day);
  if (std::string problem = NoSuchDate(date.Month, date.Day); !problem.empty()) return problem;
  if (year.empty() || IsStandInYear(year, omit_year)) return "";
  if (std::string problem = NoSuchDate(date.Month, date.Day, Number(year)); !problem.empty()) return problem;
  date.Year = year;
  return "";
}

ForeignRead ReadVCards(std::string_view bytes) {
  ForeignRead read;
  ContentLines lines = UnfoldContentLines(bytes, true);
  if (lines.ErrorLine != 0) {
    read.RefusedLine = lines.ErrorLine;
    read.Refused = lines.Error;
    return read;
  }
  auto refuse = [&](int line, std::string why) {
    read = {};
    read.RefusedLine = line;
    read.Refused = std::move(why);
    return read;
  };
  Card card;
  int depth = 0;  // a vCard 2.1 AGENT may hold a whole card of its own
  for (const ContentLine& line : lines.Lines) {
    if (IsMark(line.Text, "BEGIN:VCARD")) {
      if (depth++ == 0) card = Card{line.Line, "", {}, 0};
      continue;
    }
    if (depth == 0) {
      return refuse(line.Line, "a line outside any card (BEGIN:VCARD .. END:VCARD)");
    }
    if (IsMark(line.Text, "END:VCARD")) {
      if (--depth == 0) ReadCard(card, read);
      continue;
    }
    if (depth > 1) continue;
    Property property;
    if (!ParseProperty(line.Text, property)) {
      if (card.BadLine == 0) card.BadLine = line.Line;
      continue;
    }
    // A value in a named character set is checked when it is read; every other line must be UTF-8.
    if (ParamOf(property, "CHARSET").empty() && !IsValidUtf8(line.Text)) {
      return refuse(line.Line, "text that is not valid UTF-8 (save or convert the file as UTF-8 first)");
    }
    if (property.Name == "VERSION") card.Version = OneLine(property.Value);
    card.Properties.emplace_back(line.Line, std::move(property));
  }
  if (depth > 0) return refuse(card.Line, "the card that begins here has no END:VCARD (is the file cut short?)");
  if (read.Items == 0) return refuse(1, "no card (BEGIN:VCARD) in the file");
  return read;
}

}  // namespace kalvo::db
