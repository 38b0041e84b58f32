/*
 * Runs vCard text through ReadVCards and compares what comes back: the entries, the cards counted,
 * the parts left out, the warnings and the refusal of a whole file. Most cases are rows of a
 * table, wrapped in a small card where needed, and Lines flattens the entries to strings so that
 * one comparison covers type, date, year, text and order. ReadCardDate and ParseProperty are also
 * called directly, so a fault in a date or a property line shows apart from the card around it.
 * Together the tables fix how far a fault reaches: a blank in a name, one date, one card, or the
 * whole file.
 */
#include "formats/vcard_import.h"

#include <gtest/gtest.h>

#include "foreign_read_cases.h"
#include "formats/content_lines.h"

namespace kalvo::db {
namespace {

using testing::RefusedCase;

// The entries of a read as "TYPE DATE YEAR|TEXT" lines.
std::vector<std::string> Lines(const ForeignRead& read) {
  // An entry without a year carries four blanks in its place, so the part before the '|' has nine
  // characters either way: "B0414    |" beside "B12101815|". The expected strings must hold those
  // blanks.
  std::vector<std::string> lines;
  for (const ImportedEntry& entry : read.Entries) {
    lines.push_back(std::string(1, entry.Entry.Type) + entry.Entry.Date + entry.Entry.Year + "|" +
                    entry.Entry.Texts.front());
  }
  return lines;
}

// An address book's export and the entries it gives.
struct ExportCase {
  const char* Name;
  const char* File;
  // Compared with read.Items, which counts cards and not entries: the Apple file has two cards and
  // three entries.
  int Cards;
  std::vector<std::string> Entries;
  // GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
  // failure. Without it the parameter would be printed as raw bytes.
  friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.Name; }
};

// Entries are compared as a whole vector, so their order counts as well as their text. A name
// folded across lines in the file must come back as one text, and a name in another encoding as
// UTF-8, which is why the accented letters are written here as UTF-8 bytes.
const ExportCase kExports[] = {
    {"GoogleContacts", "google.vcf", 3,
     {"B12101815|Ada Example born", "B0414    |Luc Sample born", "R06202009|Luc Sample anniversary"}},
    {"AppleContacts", "apple.vcf", 2,
     {"B0314    |Bea Example born", "R06122001|Bea Example anniversary",
      "B07041990|Caf\xC3\xA9 Zo, the Second of the Long Name That An Address Book Folds Across Two Lines born"}},
    {"Nextcloud", "nextcloud.vcf", 2,
     {"B03151970|Chris Example born", "R09091995|Chris Example anniversary", "B1107    |Dee Example born",
      "R05222010|Dee Example anniversary"}},
    {"Thunderbird", "thunderbird.vcf", 2,
     {"B0229    |Eli Example born", "R08152015|Eli Example anniversary", "B12241988|Fay born"}},
    {"Version21", "version21.vcf", 2,
     {"B02291964|J\xC3\xBCrgen M\xC3\xBCller, the Elder of Example born", "B01051975|Gus Example born"}},
};

class AddressBookExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(AddressBookExport, GivesEachBirthdayAndAnniversary) {
  ForeignRead read = ReadVCards(testing::ReadFixture(GetParam().File));
  EXPECT_EQ("", read.Refused) << read.RefusedLine;
  // The streamed operand is evaluated only when the expectation fails, that is, when Left has an
  // element, so front() is not called on an empty list.
  EXPECT_TRUE(read.Left.empty()) << read.Left.front().Why;
  EXPECT_EQ(GetParam().Cards, read.Items);
  EXPECT_EQ(GetParam().Entries, Lines(read));
}

// The Name of a row becomes the end of the test's name. GoogleTest takes only letters, digits and
// underscores there, and no name twice within one table; this holds for each table below.
INSTANTIATE_TEST_SUITE_P(Shapes, AddressBookExport, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.Name); });

// A date value and what it reads as ("MMDDYYYY", or the reason).
struct DateCase {
  const char* Name;
  const char* Value;
  // The year that the card itself names as standing for no year, handed to ReadCardDate as its
  // second argument; empty when the card names none.
  const char* OmitYear;
  const char* Read;
  friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }
};

// A time is cut off without moving the day: 23:30 UTC on 4 July stays 4 July. 1604 and 0000 count
// as no year even when OmitYear is empty, but 1900 does so only when OmitYear names it, as it can
// be a true year of birth. 29 February is refused for 1991, a common year, and accepted without a
// year, since nothing then rules it out.
const DateCase kDates[] = {
    {"Extended", "1990-07-04", "", "07041990"},
    {"Basic", "19900704", "", "07041990"},
    {"NoYearBasic", "--0704", "", "0704    "},
    {"NoYearExtended", "--07-04", "", "0704    "},
    {"WithTime", "1990-07-04T23:30:00Z", "", "07041990"},
    {"AppleStandIn", "1604-07-04", "1604", "0704    "},
    {"OtherStandInNamed", "1900-07-04", "1900", "0704    "},
    {"StandInWithoutItsParameter", "1604-07-04", "", "0704    "},
    {"YearZero", "0000-07-04", "", "0704    "},
    {"NineteenHundredIsAYear", "1900-07-04", "", "07041900"},
    {"February30", "1990-02-30", "", "there is no day 30 in February"},
    {"LeapDayOfACommonYear", "1991-02-29", "", "there is no 29 February in 1991"},
    {"LeapDayWithoutYear", "--0229", "", "0229    "},
    {"Month13", "--1301", "", "there is no month 13"},
    {"DayOnly", "---04", "", "a day without a month"},
    {"YearOnly", "1990", "", "a year or a month without a day"},
    {"Text", "circa 1900", "", "not a date"},
};

class CardDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(CardDates, ReadAsTheEventFilesHoldThem) {
  CardDate date;
  std::string why = ReadCardDate(GetParam().Value, GetParam().OmitYear, date);
  // Room for the eight characters of a date, month, day and a year or four blanks, with its
  // closing zero. The buffer is compared only when no reason came back; otherwise the reason is.
  char read[16];
  std::snprintf(read, sizeof read, "%02d%02d%s", date.Month, date.Day, date.Year.c_str());
  EXPECT_EQ(GetParam().Read, why.empty() ? std::string(read) : why);
}

INSTANTIATE_TEST_SUITE_P(Values, CardDates, ::testing::ValuesIn(kDates),
                         [](const auto& info) { return std::string(info.param.Name); });

// The lines of one card after its FN, and the entries they give.
struct CardCase {
  const char* Name;
  // Each line here must bring its own CRLF, because the test puts END:VCARD directly behind the
  // last one.
  std::string Lines;
  std::vector<std::string> Entries;
  friend void PrintTo(const CardCase& c, std::ostream* os) { *os << c.Name; }
};

// A date given twice with the same meaning makes one entry, while two labels on one day make two.
// In the Android rows the field after the date picks the text: 1 anniversary, 3 birthday, 2
// "Other" whatever label follows, 0 the label itself, or "Other" if that is empty. Apple's label
// is found through the group before the dot, in either order, so a label of another group leaves
// the date as "Other". Only a label that is wholly "Anniversary" or "birthday" changes the kind:
// "Wedding anniversary" stays a label.
const CardCase kCards[] = {
    {"Outlook", "X-MS-ANNIVERSARY:20110113\r\n", {"R01132011|Ann Lee anniversary"}},
    {"KdeAddressBook", "X-KADDRESSBOOK-X-Anniversary:2008-12-11\r\n", {"R12112008|Ann Lee anniversary"}},
    {"Evolution", "X-EVOLUTION-ANNIVERSARY:1980-03-22\r\n", {"R03221980|Ann Lee anniversary"}},
    {"ThunderbirdAddOn", "X-ANNIVERSARY:1990-04-30\r\n", {"R04301990|Ann Lee anniversary"}},
    {"TwoNamesOfOneAnniversary", "ANNIVERSARY:19900430\r\nX-ANNIVERSARY:1990-04-30\r\n",
     {"R04301990|Ann Lee anniversary"}},
    {"AndroidAnniversary", "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1999-07-10;1;;;;;;;;;;;;;\r\n",
     {"R07101999|Ann Lee anniversary"}},
    {"AndroidBirthdayBesideBday",
     "BDAY:1975-08-20\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1975-08-20;3;;;;;;;;;;;;;\r\n",
     {"B08201975|Ann Lee born"}},
    {"AndroidAnniversaryThenBirthday",
     "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1999-07-10;1;;;;;;;;;;;;;\r\n"
     "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;1975-08-20;3;;;;;;;;;;;;;\r\n",
     {"R07101999|Ann Lee anniversary", "B08201975|Ann Lee born"}},
    {"AndroidOther", "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;--05-06;2;ignored;;;;;;;;;;;;\r\n",
     {"R0506    |Ann Lee: Other"}},
    {"AndroidCustomLabel",
     "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2001-02-03;0;First day\\; at school;;;;;;;;;;;;\r\n",
     {"R02032001|Ann Lee: First day; at school"}},
    {"AndroidCustomLabelQuotedPrintable",
     "X-ANDROID-CUSTOM;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:vnd.android.cursor.item/contact_event;2001-02-03;0;"
     "Einschulung =C3=BC;;;;;;;;;;;;\r\n",
     {"R02032001|Ann Lee: Einschulung \xC3\xBC"}},
    {"AndroidCustomWithoutLabel", "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2001-02-03;0;;;;;;;;;;;;;\r\n",
     {"R02032001|Ann Lee: Other"}},
    {"AndroidNickname", "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Lee;1;;;;;;;;;;;;;\r\n", {}},
    {"AppleAnniversary", "item1.X-ABDATE:2001-06-12\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n",
     {"R06122001|Ann Lee anniversary"}},
    {"AppleOther", "item1.X-ABDATE:2001-06-12\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n", {"R06122001|Ann Lee: Other"}},
    {"AppleMarksAroundNoLabel", "item1.X-ABDATE:2001-06-12\r\nitem1.X-ABLabel:_$!<>!$_\r\n",
     {"R06122001|Ann Lee: _$!<>!$_"}},
    {"CustomLabelBeforeItsDate", "item2.X-ABLabel:Hochzeitstag\r\nitem2.X-ABDATE:20190707\r\n",
     {"R07072019|Ann Lee: Hochzeitstag"}},
    {"LabelThatSaysMore", "item1.X-ABDATE:2001-06-12\r\nitem1.X-ABLabel:Wedding anniversary\r\n",
     {"R06122001|Ann Lee: Wedding anniversary"}},
    {"LabelledBirthday", "item1.X-ABDATE:1990-01-02\r\nitem1.X-ABLabel:birthday\r\n", {"B01021990|Ann Lee born"}},
    {"DateWithoutItsLabel", "item3.X-ABDATE:1776-07-04\r\n", {"R07041776|Ann Lee: Other"}},
    {"DateOfNoGroup", "X-ABDATE:1776-07-04\r\nitem1.X-ABLabel:Elsewhere\r\n", {"R07041776|Ann Lee: Other"}},
    {"TwoDatesOfADay", "item1.X-ABDATE:2000-01-01\r\nitem1.X-ABLabel:One\r\nitem2.X-ABDATE:2000-01-01\r\n"
     "item2.X-ABLabel:Two\r\n",
     {"R01012000|Ann Lee: One", "R01012000|Ann Lee: Two"}},
    {"LabelWithAControl", "item1.X-ABDATE:2000-01-01\r\nitem1.X-ABLabel:A\xC2\x9B" "2Jb\r\n",
     {"R01012000|Ann Lee: A 2Jb"}},
    // Only an encoding parameter makes a value quoted-printable: "=3D" under a character set stays.
    {"LabelWithACharsetIsNoQuotedPrintable", "item1.X-ABDATE:2000-01-01\r\nitem1.X-ABLabel;CHARSET=UTF-8:A=3Db\r\n",
     {"R01012000|Ann Lee: A=3Db"}},
};

class CardDatesUnderEveryName : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardDatesUnderEveryName, GiveTheirEntries) {
  // FN stands before the tested lines, so every expected text starts with "Ann Lee", and VERSION
  // is 3.0 for all rows, whichever program's property they hold.
  ForeignRead read = ReadVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n" + GetParam().Lines + "END:VCARD\r\n");
  EXPECT_EQ("", read.Refused);
  EXPECT_TRUE(read.Left.empty()) << read.Left.front().Why;
  EXPECT_EQ(GetParam().Entries, Lines(read));
}

INSTANTIATE_TEST_SUITE_P(Cards, CardDatesUnderEveryName, ::testing::ValuesIn(kCards),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadVCards, ALineThatIsNoPropertyCostsOnlyItself) {
  ForeignRead read = ReadVCards("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nADR;HOME:;;Street 1\\\r\n"
                                "Flat \xC2\x9B" "2\\\r\nTown;;;\r\nBDAY:19900101\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Roe;Bo\r\nno property\r\nEND:VCARD\r\n");
  EXPECT_EQ(std::vector<std::string>{"B01011990|Ann Lee born"}, Lines(read));
  EXPECT_TRUE(read.Left.empty());
  // Only where the card has a date: the card of Bo Roe gives nothing, and loses nothing.
  ASSERT_EQ(2u, read.Warnings.size());
  EXPECT_EQ(5, read.Warnings[0].Line);
  EXPECT_EQ("the line \"Flat \\u009B2\\\" of the card of Ann Lee is no property (no ':' after a name); the line is "
            "passed over",
            read.Warnings[0].Text);
  EXPECT_EQ(6, read.Warnings[1].Line);
  // Bo Roe's card is counted although it gives no entry.
  EXPECT_EQ(2, read.Items);
}

TEST(ReadVCards, AnEntryLongerThanALineIsLeftOut) {
  // One byte too many: 241 for the name and 5 for " born" make 246, over the limit of 245. The
  // second card's 240 and 5 make exactly 245 and must still be read.
  std::string name(241, 'n');
  ForeignRead read = ReadVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:19900101\r\n"
                                "item1.X-ABDATE:2000-01-01\r\nitem1.X-ABLabel:" + std::string(300, 'L') +
                                "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + std::string(240, 'm') +
                                "\r\nBDAY:19900101\r\nEND:VCARD\r\n");
  EXPECT_EQ(std::vector<std::string>{"B01011990|" + std::string(240, 'm') + " born"}, Lines(read));
  ASSERT_EQ(2u, read.Left.size());
  // The name is cut to 60 bytes in the message, while the length given is that of the full text.
  EXPECT_EQ("the birthday of " + std::string(60, 'n') + "...: its entry's text is 246 bytes, more than one line of "
            "an event file holds (245)", read.Left[0].Why);
  EXPECT_EQ(5, read.Left[1].Line);
}

// A property's group, name and parameters; a parameter value loses its quotes only when it has
// one on each side, and a ':' between them is no end of the name.
TEST(ParseProperty, UnquotesAParameterValueOnlyBetweenTwoQuotes) {
  Property property;
  // The first ':' outside quotes ends the name, so the one in "a:b" does not, and the one in
  // "Value: more" belongs to the value. Group and name come back in capitals, while the value
  // keeps its case. PREF has no '=' and is therefore asked for with HasBareParam.
  ASSERT_TRUE(ParseProperty("item1.X-ABLabel;TYPE=\"a:b\";X-A=c\"\";x-b=\"d\"e;PREF:Value: more", property));
  EXPECT_EQ("ITEM1", property.Group);
  EXPECT_EQ("X-ABLABEL", property.Name);
  EXPECT_EQ("Value: more", property.Value);
  EXPECT_EQ("a:b", ParamOf(property, "TYPE"));
  EXPECT_EQ("c\"\"", ParamOf(property, "X-A"));
  EXPECT_EQ("\"d\"e", ParamOf(property, "X-B"));
  EXPECT_TRUE(HasBareParam(property, "PREF"));
}

// A name that brings a control character, each way an address book can write one, and the text
// of the entry it gives: every control character a blank, and none of them in the file.
struct ControlCase {
  const char* Name;
  // Without a line end, unlike the Lines of the card tables: the test adds the CRLF before BDAY.
  std::string NameLine;
  const char* Text;
  friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.Name; }
};

// The check has to come after decoding, since =9B or a Latin-1 byte is a control character only
// once its encoding is undone. Direction marks are treated the same way though they are no control
// characters in the narrow sense. Blanks that result do not pile up: the \x9C before " Lee" leaves
// one blank, and a mark at the start of a name leaves none.
const ControlCase kControls[] = {
    {"RawC1", "FN:Ann\xC2\x9B" "2J Lee", "Ann 2J Lee born"},
    {"RawOperatingSystemCommand", "FN:Ann\xC2\x9D" "0;Title\xC2\x9C Lee", "Ann 0;Title Lee born"},
    {"QuotedPrintableC1", "FN;ENCODING=QUOTED-PRINTABLE:Ann=C2=9B2J Lee", "Ann 2J Lee born"},
    {"QuotedPrintableEscape", "FN;ENCODING=QUOTED-PRINTABLE:Ann=1B[2J Lee", "Ann [2J Lee born"},
    {"Latin1Byte", "FN;CHARSET=ISO-8859-1:Ann\x9B" "2J Lee", "Ann 2J Lee born"},
    {"Latin1QuotedPrintable", "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ann=9B2J Lee", "Ann 2J Lee born"},
    {"Utf7", "FN;CHARSET=UTF-7:Ann+AJs-2J Lee", "Ann 2J Lee born"},
    {"DirectionOverride", "FN:\xE2\x80\xAE" "eeL nnA\xE2\x80\xAC", "eeL nnA born"},
    {"DirectionIsolateInTheFamilyName", "N:\xE2\x81\xA7Lee\xE2\x81\xA9;Ann;;;", "Ann Lee born"},
};

class ControlFromOutside : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlFromOutside, BecomesABlank) {
  ForeignRead read = ReadVCards("BEGIN:VCARD\r\nVERSION:2.1\r\n" + GetParam().NameLine +
                                "\r\nBDAY:19900101\r\nEND:VCARD\r\n");
  EXPECT_EQ("", read.Refused);
  // Here Left can be empty when the assertion fails, for instance with two entries, so front() is
  // guarded. The assertion stops the test before the next line reads an entry that is not there.
  ASSERT_EQ(1u, read.Entries.size()) << (read.Left.empty() ? "" : read.Left.front().Why);
  EXPECT_EQ(GetParam().Text, read.Entries.front().Entry.Texts.front());
}

INSTANTIATE_TEST_SUITE_P(Names, ControlFromOutside, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.Name); });

const std::string kGood = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-01-01\r\nEND:VCARD\r\n";

const RefusedCase kRefused[] = {
    {"NoEndOfCard", kGood + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1990-01-02\r\n", 6, "has no END:VCARD"},
    {"TenMegabyteLine", kGood + "BEGIN:VCARD\r\nNOTE:" + std::string(10 << 20, 'x') + "\r\nEND:VCARD\r\n", 7,
     "a line of 10485765 bytes"},
    {"ControlCharacter", kGood + "BEGIN:VCARD\r\nFN:A\x01" "b\r\nEND:VCARD\r\n", 7, "the control character 01h"},
    {"OutsideACard", "FN:Ann\r\n" + kGood, 1, "outside any card"},
    {"NoCardAtAll", "\r\n\r\n", 1, "no card"},
};

class RefusedAddressBook : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddressBook, NamesTheLineAndGivesNothing) {
  testing::ExpectRefused(GetParam(), ReadVCards(GetParam().Bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedAddressBook, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

// Lines of a card that are not UTF-8 (as an old Outlook writes its Windows code page without a
// CHARSET), what the card gives and what it leaves out: only what import reads can cost anything.
struct NotUtf8Case {
  const char* Name;
  std::string Lines;
  std::vector<std::string> Entries;
  // The reasons for what is left out, in the order of the file; empty when the bad bytes cost
  // nothing.
  std::vector<std::string> Left;
  friend void PrintTo(const NotUtf8Case& c, std::ostream* os) { *os << c.Name; }
};

const NotUtf8Case kNotUtf8[] = {
    {"AddressCostsNothing", "FN:Ralf Rastral\r\nADR;HOME:;;L\xE4mmerweg 12;Kleindorf\r\nBDAY:19700101\r\n",
     {"B01011970|Ralf Rastral born"}, {}},
    {"NameCostsTheCard", "FN:J\xFCrgen\r\nBDAY:19700101\r\n", {},
     {"a card whose name cannot be read: its FN is not valid UTF-8"}},
    {"NameInItsCharacterSet", "FN;CHARSET=Windows-1252:J\xFCrgen\r\nBDAY:19700101\r\n", {"B01011970|J\xC3\xBCrgen born"},
     {}},
    {"FullNameCostsNothingBesideItsParts", "FN:J\xFCrgen\r\nN:Roe;Bo\r\nBDAY:19700101\r\n", {"B01011970|Bo Roe born"},
     {}},
    {"LabelCostsItsDate",
     "FN:Ann Lee\r\nBDAY:19700101\r\nitem1.X-ABDATE:20000101\r\nitem1.X-ABLabel:Hochzeit \xE4\r\n",
     {"B01011970|Ann Lee born"}, {"a date of Ann Lee cannot be read: its X-ABLABEL is not valid UTF-8"}},
    {"AndroidEventCostsItself",
     "FN:Ann Lee\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2000-01-01;0;F\xE4st;;;;;;;;;;;;\r\n",
     {}, {"a date of Ann Lee cannot be read: its X-ANDROID-CUSTOM is not valid UTF-8"}},
    // What the message says of a parameter is shown, never written out as the file has it.
    {"EncodingNamedInBytesThatAreNoUtf8", "N;ENCODING=QUOTED-PRINTAB\xB4\xBA:M=C3=BCller;J\r\nBDAY:19700101\r\n", {},
     {"a card whose name cannot be read: its N is encoded as QUOTED-PRINTAB\\xB4\\xBA"}},
    {"CharacterSetNamedWithAControl", "FN;CHARSET=NO-SUCH\xC2\x9B" "SET:Ann\r\nBDAY:19700101\r\n", {},
     {"a card whose name cannot be read: its FN is not in the character set NO-SUCH\\u009BSET"}},
};

class NotUtf8 : public ::testing::TestWithParam<NotUtf8Case> {};

TEST_P(NotUtf8, CostsOnlyWhatImportReads) {
  // The good card behind the tested one shows that reading goes on after the bad bytes, so each
  // row also expects Ann's entry, added last.
  ForeignRead read = ReadVCards("BEGIN:VCARD\r\nVERSION:2.1\r\n" + GetParam().Lines + "END:VCARD\r\n" + kGood);
  EXPECT_EQ("", read.Refused);
  // A copy, because the row itself is const and Ann's entry has to be added.
  std::vector<std::string> entries = GetParam().Entries, left;
  entries.push_back("B01011990|Ann born");
  EXPECT_EQ(entries, Lines(read));
  for (const LeftOut& why : read.Left) left.push_back(why.Why);
  EXPECT_EQ(GetParam().Left, left);
}

INSTANTIATE_TEST_SUITE_P(Cards, NotUtf8, ::testing::ValuesIn(kNotUtf8),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadVCards, LeavesOutACardWithABadDateAndReadsTheRest) {
  ForeignRead read = ReadVCards(kGood + "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nBDAY:19900230\r\nEND:VCARD\r\n" +
                                "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;Cy;;Dr.;\r\nBDAY;VALUE=text:spring\r\nEND:VCARD\r\n");
  // Cards whose date is left out are still counted.
  EXPECT_EQ(3, read.Items);
  EXPECT_EQ(std::vector<std::string>{"B01011990|Ann born"}, Lines(read));
  ASSERT_EQ(2u, read.Left.size());
  EXPECT_EQ(9, read.Left[0].Line);
  EXPECT_EQ("the birthday of Bob, \"19900230\": there is no day 30 in February", read.Left[0].Why);
  EXPECT_EQ(14, read.Left[1].Line);
  // VALUE=text declares the value to be words, so the reason differs from the "not a date" that
  // ReadCardDate gives for "circa 1900".
  EXPECT_EQ("the birthday of Dr. Cy Doe is a text, \"spring\", not a date", read.Left[1].Why);
}

}  // namespace
}  // namespace kalvo::db
