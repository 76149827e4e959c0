/*
 * Pins down the calendar arithmetic of DailyDate on plain values, with no engine runtime. One test
 * feeds Parse good and bad text and expects good text back unchanged; the other walks day numbers,
 * offsets, weekdays, seeds and difficulties from a few known dates.
 */
#include "game/level/DailyDate.h"

#include <gtest/gtest.h>

TEST(DailyDateTest, ReadsOnlyRealDaysWrittenInFull) {
  struct Case {
    const char* text;
    bool ok;
  };
  // 2000 is a leap year because 400 divides it; 2100 is not, as 100 divides it and 400 does not.
  const Case cases[] = {{"2027-01-05", true},  {"2028-02-29", true},  {"2000-02-29", true},  {"2100-02-29", false},
                        {"2027-02-29", false}, {"2027-13-01", false}, {"2027-00-10", false}, {"2027-04-31", false},
                        {"2027-1-5", false},   {"27-01-05", false},   {"2027/01/05", false}, {"1999-12-31", false},
                        {"2027-01-05 ", false}, {"", false},          {"+027-01-05", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = DailyDate::Parse(c.text);
    EXPECT_EQ(d.has_value(), c.ok);
    if (d) {
      EXPECT_EQ(d->Text(), c.text);
    }
  }
}

TEST(DailyDateTest, CountsDaysAcrossMonthsYearsAndLeapDays) {
  const DailyDate d = *DailyDate::Parse("2027-01-05");
  EXPECT_EQ(d.Weekday(), 1);  // a Tuesday
  EXPECT_EQ(d.Plus(-5).Text(), "2026-12-31");
  EXPECT_EQ(DailyDate::Parse("2028-02-28")->Plus(1).Text(), "2028-02-29");
  EXPECT_EQ(DailyDate::Parse("2028-02-28")->Plus(2).Text(), "2028-03-01");
  EXPECT_EQ(DailyDate::Parse("1970-01-01"), std::nullopt);  // before the rooms began
  EXPECT_EQ(DailyDate::FromDayNumber(0).Text(), "1970-01-01");
  // Day 10950 is 1999-12-25, so the 800 days cross three year ends and the leap day of 2000.
  for (int64_t n = 10950; n < 10950 + 800; ++n) ASSERT_EQ(DailyDate::FromDayNumber(n).DayNumber(), n);
  EXPECT_EQ(d.Seed(), 20270105u);
  // The week climbs: Monday the gentlest, Sunday the hardest.
  int last = 0;
  for (int i = 0; i < 7; ++i) {
    const DailyDate day = DailyDate::Parse("2027-01-04")->Plus(i);
    ASSERT_EQ(day.Weekday(), i);
    EXPECT_GT(day.Difficulty(), last);
    last = day.Difficulty();
  }
}
