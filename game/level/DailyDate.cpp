/*
 * Handles calendar dates as text, as a count of days since 1970-01-01, and as a seed and
 * difficulty for the day. Parse validates before it returns a date, while the other methods take
 * their fields as they are. Weekday works from DayNumber, and Difficulty looks up the weekday in a
 * table.
 */
#include "game/level/DailyDate.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

// Century years count only when divisible by 400: 2000 is a leap year, 2100 is not.
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; Parse tests the month first and relies on
// short-circuiting.
int DaysIn(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

// Weekday 0 Monday ... 6 Sunday, in Difficulty() order.
constexpr int kDifficultyOfWeekday[7] = {2, 3, 4, 5, 6, 8, 9};

}  // namespace

std::optional<DailyDate> DailyDate::Parse(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // With all eight positions known to be digits, the stoi calls below cannot throw.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  DailyDate d;
  d.year = std::stoi(text.substr(0, 4));
  d.month = std::stoi(text.substr(5, 2));
  d.day = std::stoi(text.substr(8, 2));
  if (d.year < 2000 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month))
    return std::nullopt;
  return d;
}

DailyDate DailyDate::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DailyDate d;
  d.year = local.tm_year + 1900;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  return d;
}

std::string DailyDate::Text() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Days from civil (Howard Hinnant's algorithm).
int64_t DailyDate::DayNumber() const {
  // Years run from March, so January and February belong to the year before and a leap day comes
  // last. For 2024-03-01, era is 5, yoe 24 and doy 0, so doe is 8766 and the result 730485 + 8766
  // - 719468 = 19783.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DayNumber: 19783 gives era 5, doe 8766, yoe 24 and doy 0, hence 2024-03-01. The
// last step moves January and February back into the following calendar year.
DailyDate DailyDate::FromDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  DailyDate d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

int DailyDate::Weekday() const {
  // 1970-01-01 was a Thursday (3 counting from Monday as 0).
  const int64_t n = DayNumber();
  // C++ remainders can be negative, hence the added 7: day -1 gives -1 + 7 + 3 = 9, so 2, a
  // Wednesday.
  return static_cast<int>(((n % 7) + 7 + 3) % 7);
}

// Packs the decimal digits, so 2024-03-01 becomes 20240301 and different valid dates get different
// seeds.
uint64_t DailyDate::Seed() const {
  return static_cast<uint64_t>(year) * 10000u + static_cast<uint64_t>(month) * 100u + static_cast<uint64_t>(day);
}

int DailyDate::Difficulty() const { return kDifficultyOfWeekday[Weekday()]; }
