#pragma once
// DailyDate: a calendar day of the daily rooms, and what follows from it: the
// seed its room is made from, the difficulty of that weekday, the days before
// it. Plain proleptic Gregorian dates; no time zone (the caller decides which
// day "today" is, the player's local one).
#include <cstdint>
#include <optional>
#include <string>

struct DailyDate {
  int year = 2000, month = 1, day = 1;

  // "YYYY-MM-DD" with a real day of a year from 2000 to 9999; nullopt for
  // anything else ("2027-02-30", "2027-1-5", "today").
  static std::optional<DailyDate> Parse(const std::string& text);
  // Today on this device's local clock.
  static DailyDate Today();

  std::string Text() const;  // "2027-01-05"
  // Days since 1970-01-01 (negative before it).
  int64_t DayNumber() const;
  static DailyDate FromDayNumber(int64_t n);
  DailyDate Plus(int days) const { return FromDayNumber(DayNumber() + days); }
  // 0 Monday ... 6 Sunday.
  int Weekday() const;

  // The seed of this day's room: the date's digits as one number (20270105).
  uint64_t Seed() const;
  // The difficulty of this day's room, 1 to 10: the week climbs from a
  // gentle Monday to a hard Sunday.
  int Difficulty() const;
  // The name of this day's room scene: "Daily-2027-01-05".
  std::string SceneName() const { return "Daily-" + Text(); }

  bool operator==(const DailyDate& o) const { return year == o.year && month == o.month && day == o.day; }
};
