#include "formats/ical_text.h"

#include <gtest/gtest.h>

namespace kalvo::db {
namespace {

// Of an event, libical gets the first of each property that import reads and nothing else; the
// days it adds and leaves out and its categories are read beside it.
TEST(PreparedText, PassesOnOnlyWhatImportReads) {
  ICalendarText prepared = PrepareICalendar(
      "BEGIN:VCALENDAR\nPRODID:-//Example//EN\nVERSION:2.0\nX-WR-CALNAME:Family\n"
      "BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20250303\nDTSTART;VALUE=DATE:20250404\nSUMMARY:Dentist\n"
      "DESCRIPTION:\nLOCATION:\nGEO:not;a;place\nCATEGORIES:Health,Birthday\nRRULE:FREQ=YEARLY\nRRULE:FREQ=MONTHLY\n"
      "EXDATE;VALUE=DATE:20260303,20270303\nRDATE;VALUE=DATE:20250505\n"
      "BEGIN:VALARM\nTRIGGER:-PT15M\nDESCRIPTION:soon\nEND:VALARM\nEND:VEVENT\n"
      "BEGIN:VTODO\nSUMMARY:not an event\nEND:VTODO\nEND:VCALENDAR\n");
  ASSERT_EQ("", prepared.Refused);
  EXPECT_EQ("BEGIN:VCALENDAR\r\nPRODID:-//Example//EN\r\nX-WR-CALNAME:Family\r\n"
            "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20250303\r\nSUMMARY:Dentist\r\nRRULE:FREQ=YEARLY\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n",
            prepared.Text);
  ASSERT_EQ(1u, prepared.Events.size());
  const EventLines& event = prepared.Events.front();
  EXPECT_EQ(5, event.Line);
  EXPECT_EQ(7, event.StartLine);
  EXPECT_EQ(2, event.Rules);
  EXPECT_EQ(2, event.LeftOutDays);
  EXPECT_EQ(std::vector<std::string>{"20250505"}, event.AddedDays);
  EXPECT_EQ("health,birthday", event.Categories);
  EXPECT_EQ(0, event.UnreadableLine);
}

// A line that import reads and cannot read costs its event, with the line; one it does not read costs nothing.
TEST(PreparedText, TellsTheLineImportCannotRead) {
  ICalendarText prepared = PrepareICalendar(
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nLOCATION:Caf\xE9\r\nSUMMARY:Caf\xE9\r\nDTSTART\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nDTSTART\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  ASSERT_EQ(2u, prepared.Events.size());
  EXPECT_EQ(4, prepared.Events[0].UnreadableLine);
  EXPECT_EQ("its SUMMARY is not UTF-8 text (iCalendar files are UTF-8)", prepared.Events[0].Unreadable);
  EXPECT_EQ(8, prepared.Events[1].UnreadableLine);
  EXPECT_EQ("its DTSTART cannot be read: it has no ':' before its value", prepared.Events[1].Unreadable);
}

// Events and zones saved without their calendar get one around them, up to the next calendar.
TEST(PreparedText, BareComponentsGetACalendarOfTheirOwn) {
  ICalendarText prepared = PrepareICalendar(
      "BEGIN:VTIMEZONE\nTZID:Z\nX-LIC-LOCATION:Z\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
      "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nSUMMARY:a\nEND:VEVENT\n"
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:b\nEND:VEVENT\nEND:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:c\nEND:VEVENT\n");
  ASSERT_EQ("", prepared.Refused);
  EXPECT_EQ("BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Z\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
            "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
            "BEGIN:VEVENT\r\nSUMMARY:a\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:c\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
            prepared.Text);
  EXPECT_EQ(3u, prepared.Events.size());
}

// libical keeps a copy of a property for each day a zone names: past kMaxZoneDays the zone is left
// out, by its TZID as its events name it.
TEST(PreparedText, LeavesOutAZoneOfTooManyDays) {
  std::string days = "19700101T000000";
  for (int i = 0; i < kMaxZoneDays; ++i) days += ",19710101T000000";
  ICalendarText prepared = PrepareICalendar("BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Kuala Lumpur\\, Singapore\r\n"
                                            "BEGIN:STANDARD\r\nRDATE:" + days + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                                            "END:VCALENDAR\r\n");
  EXPECT_EQ("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", prepared.Text);
  EXPECT_EQ((std::map<std::string, std::string>{{"Kuala Lumpur, Singapore",
                                                 "it names more than 2000 days of its changes (RDATE)"}}),
            prepared.LeftOutZones);
}

}  // namespace
}  // namespace kalvo::db
