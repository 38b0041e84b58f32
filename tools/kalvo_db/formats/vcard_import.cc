#include "formats/vcard_import.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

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

// The start of a text for a message: what fits in a few words, cut between characters.
std::string StartOf(std::string_view text) {
  constexpr std::size_t kShown = 60;
  std::size_t cut = CharacterBoundary(text, kShown);
  return Printable(text.substr(0, cut)) + (cut < text.size() ? "..." : "");
}

// A property's value as UTF-8 bytes, its transfer encoding and character set undone; the reason
// when that cannot be done, or "".
std::string DecodedValue(const Property& property, std::string& value) {
  value = property.Value;
  std::string encoding = Upper(ParamOf(property, "ENCODING"));
  if (encoding == "QUOTED-PRINTABLE" || HasBareParam(property, "QUOTED-PRINTABLE")) {
    value = DecodeQuotedPrintable(value);
  } else if (!encoding.empty() && encoding != "8BIT" && encoding != "7BIT") {
    return "its " + property.Name + " is encoded as " + StartOf(encoding);
  }
  std::string charset = Upper(ParamOf(property, "CHARSET"));
  if (!charset.empty() && charset != "UTF-8" && charset != "US-ASCII") {
    std::string utf8;
    if (!ToUtf8(value, charset, utf8)) return "its " + property.Name + " is not in the character set " + StartOf(charset);
    value = utf8;
  }
  if (!IsValidUtf8(value)) return "its " + property.Name + " is not valid UTF-8";
  return "";
}

// The names that address books give a wedding day: ANNIVERSARY (vCard 4.0) and the older X-
// names of Evolution, Outlook, KDE's address book and Thunderbird's add-ons.
bool IsAnniversaryName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY",
                                                "X-MS-ANNIVERSARY", "X-KADDRESSBOOK-X-ANNIVERSARY"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// The properties of a card that import reads; the rest (photographs among them) is passed over.
bool IsRead(const Property& property) {
  static constexpr std::string_view kNames[] = {"FN", "N", "BDAY", "X-ABDATE", "X-ABLABEL", "X-ANDROID-CUSTOM"};
  return std::find(std::begin(kNames), std::end(kNames), property.Name) != std::end(kNames) ||
         IsAnniversaryName(property.Name);
}

// One card between BEGIN:VCARD and END:VCARD: the lines of the properties that import reads,
// taken apart again where they are read, so that a card of many dates is held once, as the
// file's lines; and the lines that are no property.
struct Card {
  int Line = 0;
  std::string Version;
  std::vector<const ContentLine*> Read;
  std::vector<const ContentLine*> BadLines;
};

// A line of a card taken apart; it was taken apart once already, when the card was read.
Property PropertyOf(const ContentLine* line) {
  Property property;
  ParseProperty(line->Text, property);
  return property;
}

// The card's name: FN, or else the parts of N in the order they are spoken.
std::string NameOf(const Card& card, bool version21, std::string& reason) {
  std::string from_n;
  for (const ContentLine* line : card.Read) {
    Property property = PropertyOf(line);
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

// What a date of a card stands for.
enum class DateKind { Birthday, Anniversary, Labelled };

// One date of a card: the property, the value that holds the date, what it stands for and, for a
// date of its own, its label.
struct CardDateProperty {
  Property Source;
  std::string Value;
  DateKind Kind = DateKind::Birthday;
  std::string_view Label;
  std::string OwnLabel;  // Android's, which Label views
  std::string Problem;  // why it cannot be read: its label, or Android's whole value
};

// The label that a date of its own is listed with when it has none: what Apple's "other" date and
// Android's TYPE_OTHER show.
constexpr std::string_view kOtherDate = "Other";

// A label as the address book shows it: Apple writes its own labels as "_$!<Anniversary>!$_";
// problem is why it cannot be read.
std::string ShownLabel(const Property& label, bool version21, std::string& problem) {
  std::string value;
  if (problem = DecodedValue(label, value); !problem.empty()) return "";
  std::string text = OneLine(Unescape(value, version21));
  if (text.size() > 8 && text.compare(0, 4, "_$!<") == 0 && text.compare(text.size() - 4, 4, ">!$_") == 0) {
    text = text.substr(4, text.size() - 8);
  }
  return text;
}

// What a label says a date is: a birthday or an anniversary when it says only that, else a date
// of its own.
DateKind KindOfLabel(std::string_view label) {
  std::string upper = Upper(label);
  return upper == "ANNIVERSARY" ? DateKind::Anniversary : upper == "BIRTHDAY" ? DateKind::Birthday : DateKind::Labelled;
}

// A label of Apple's labelled dates as shown, and what it says the date is.
struct Label {
  std::string Shown;
  DateKind Kind = DateKind::Labelled;
  std::string Problem;  // why it cannot be read, which leaves its date out
};
// The labels of a card by their group (itemN), the first of each.
using Labels = std::map<std::string, Label, std::less<>>;
Labels LabelsOf(const Card& card, bool version21) {
  Labels labels;
  for (const ContentLine* line : card.Read) {
    Property property = PropertyOf(line);
    if (property.Name == "X-ABLABEL" && !property.Group.empty() && labels.count(property.Group) == 0) {
      std::string problem;
      std::string shown = ShownLabel(property, version21, problem);
      DateKind kind = KindOfLabel(shown);
      labels.emplace(property.Group, Label{std::move(shown), kind, std::move(problem)});
    }
  }
  return labels;
}

// The types of Android's contact events (ContactsContract.CommonDataKinds.Event), which its
// exporter writes as X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;DATE;TYPE;LABEL;...
// TYPE_CUSTOM (0), and any type Android may add, is listed with the label that the phone shows.
constexpr std::string_view kAndroidEvent = "vnd.android.cursor.item/contact_event";
constexpr std::string_view kAndroidAnniversary = "1", kAndroidOther = "2", kAndroidBirthday = "3";

// Android's contact event as a date of the card; false when the property is another of its kinds.
bool ReadAndroidEvent(bool version21, CardDateProperty& date) {
  std::string value;
  if (std::string why = DecodedValue(date.Source, value); !why.empty()) {
    if (date.Source.Value.rfind(kAndroidEvent, 0) != 0) return false;
    date.Kind = DateKind::Labelled;
    date.Problem = why;
    return true;
  }
  std::vector<std::string> parts = SplitComponents(value);
  if (parts.front() != kAndroidEvent) return false;
  parts.resize(4);
  date.Value = Unescape(parts[1], version21);
  std::string type = OneLine(parts[2]);
  date.OwnLabel = OneLine(Unescape(parts[3], version21));
  // A birthday (its type 3) stays the kind that every date of a card starts as.
  if (type == kAndroidAnniversary) {
    date.Kind = DateKind::Anniversary;
  } else if (type != kAndroidBirthday) {
    date.Kind = DateKind::Labelled;
    date.Label = type == kAndroidOther || date.OwnLabel.empty() ? kOtherDate : std::string_view(date.OwnLabel);
  }
  return true;
}

// Whether a line of a card is one of its dates: its birthday, an anniversary under any name that
// address books write, one of Apple's labelled dates (itemN.X-ABDATE with itemN.X-ABLabel) or
// one of Android's contact events.
bool DateOfLine(const ContentLine* line, const Labels& labels, bool version21, CardDateProperty& date) {
  date = {};
  date.Source = PropertyOf(line);
  const Property& property = date.Source;
  date.Value = property.Value;
  if (property.Name == "BDAY") {
    date.Kind = DateKind::Birthday;
  } else if (IsAnniversaryName(property.Name)) {
    date.Kind = DateKind::Anniversary;
  } else if (property.Name == "X-ABDATE") {
    auto label = property.Group.empty() ? labels.end() : labels.find(property.Group);
    date.Kind = label == labels.end() ? DateKind::Labelled : label->second.Kind;
    date.Label = label == labels.end() || label->second.Shown.empty() ? kOtherDate : label->second.Shown;
    if (label != labels.end()) date.Problem = label->second.Problem;
  } else if (property.Name != "X-ANDROID-CUSTOM" || !ReadAndroidEvent(version21, date)) {
    return false;
  }
  return true;
}

void ReadCard(const Card& card, ForeignRead& read) {
  ++read.Items;
  bool version21 = card.Version == "2.1";
  Labels labels = LabelsOf(card, version21);
  CardDateProperty found;
  if (std::none_of(card.Read.begin(), card.Read.end(), [&](const ContentLine* line) {
        return DateOfLine(line, labels, version21, found);
      })) {
    return;  // a card without dates is no entry, and nothing is lost
  }
  std::string name_reason;
  std::string name = NameOf(card, version21, name_reason);
  std::string shown = StartOf(name);
  // A line that is no property costs itself, not the card: phones continue an address on lines
  // of its own after a '\\'.
  for (const ContentLine* bad : card.BadLines) {
    read.Warnings.push_back({bad->Line, "the line \"" + StartOf(bad->Text) + "\" of the card of " +
                                            (name.empty() ? "no name" : shown) +
                                            " is no property (no ':' after a name); the line is passed over"});
  }
  if (name.empty()) {
    read.Left.push_back({card.Line, name_reason.empty() ? "a card with a date but no name (no FN or N)"
                                                        : "a card whose name cannot be read: " + name_reason});
    return;
  }
  // An anniversary written twice (ANNIVERSARY and X-ANNIVERSARY) is one: the entries of this card
  // so far, by their place among the read's entries, in the order of their date, year and text.
  auto before = [&read](std::size_t a, std::size_t b) {
    const NewEntry& x = read.Entries[a].Entry;
    const NewEntry& y = read.Entries[b].Entry;
    return std::tie(x.Date, x.Year, x.Texts.front()) < std::tie(y.Date, y.Year, y.Texts.front());
  };
  std::set<std::size_t, decltype(before)> seen(before);
  for (const ContentLine* line : card.Read) {
    if (!DateOfLine(line, labels, version21, found)) continue;
    std::string what = found.Kind == DateKind::Birthday      ? "the birthday of " + shown
                       : found.Kind == DateKind::Anniversary ? "the anniversary of " + shown
                                                             : "the date \"" + StartOf(found.Label) + "\" of " + shown;
    if (!found.Problem.empty()) {
      read.Left.push_back({line->Line, "a date of " + shown + " cannot be read: " + found.Problem});
      continue;
    }
    if (Upper(ParamOf(found.Source, "VALUE")) == "TEXT") {
      read.Left.push_back({line->Line, what + " is a text, \"" + StartOf(OneLine(found.Value)) + "\", not a date"});
      continue;
    }
    CardDate date;
    if (std::string why = ReadCardDate(found.Value, ParamOf(found.Source, "X-APPLE-OMIT-YEAR"), date);
        !why.empty()) {
      read.Left.push_back({line->Line, what + ", \"" + StartOf(OneLine(found.Value)) + "\": " + why});
      continue;
    }
    std::string_view after = found.Kind == DateKind::Birthday      ? " born"
                             : found.Kind == DateKind::Anniversary ? " anniversary"
                                                                   : ": ";
    // A card's entry is one line: its name goes into every entry of the card, and a card of many
    // dates under a name of a megabyte would make thousands of times the card's size.
    std::size_t size = name.size() + after.size() + (found.Kind == DateKind::Labelled ? found.Label.size() : 0);
    if (size > kTextWidth) {
      read.Left.push_back({line->Line, what + ": its entry's text is " + std::to_string(size) +
                                           " bytes, more than one line of an event file holds (" +
                                           std::to_string(kTextWidth) + ")"});
      continue;
    }
    std::string text = name + std::string(after);
    if (found.Kind == DateKind::Labelled) text += found.Label;
    ImportedEntry entry;
    entry.Line = line->Line;
    entry.Entry.Type = found.Kind == DateKind::Birthday ? 'B' : 'R';
    entry.Entry.Date = DateColumnsOf(date.Month, date.Day);
    entry.Entry.Year = date.Year;
    entry.Entry.Texts.push_back(std::move(text));
    read.Entries.push_back(std::move(entry));
    if (!seen.insert(read.Entries.size() - 1).second) read.Entries.pop_back();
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
      if (depth++ == 0) card = Card{line.Line, "", {}, {}};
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
      card.BadLines.push_back(&line);
      continue;
    }
    // A value is checked for its character set when it is read: an address in the Windows code
    // page that an old Outlook writes without saying so costs nothing, a name in it only its card.
    if (property.Name == "VERSION") card.Version = OneLine(property.Value);
    if (IsRead(property)) card.Read.push_back(&line);
  }
  if (depth > 0) return refuse(card.Line, "the card that begins here has no END:VCARD (is the file cut short?)");
  if (read.Items == 0) return refuse(1, "no card (BEGIN:VCARD) in the file");
  return read;
}

}  // namespace kalvo::db
