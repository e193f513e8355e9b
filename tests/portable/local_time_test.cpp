/*
 * Checks two text forms of a calendar time and what each does when no local time exists. The
 * expected texts are local, so the helper first turns the wanted local fields into a calendar time
 * with mktime, and the table holds in whatever zone the machine is set to. For an impossible time
 * one form throws and the other returns an empty text.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

#include "entry/local_time.h"

namespace {

// mktime is the inverse of the local-time conversion, so it gives the
// calendar time whose local form is known.
std::time_t LocalCalendarTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 2009 becomes 109 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Lets mktime decide whether summer time applies; a fixed 0 could shift summer dates by an hour.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(LocalTime, BothFormsArePaddedAndUseEnglishMonths) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* run;
    const char* host;
  };
  const Case cases[] = {
      {2009, 3, 5, 7, 4, 9, "2009-Mar-05 07:04:09", "03/05/2009 07:04:09"},
      {2021, 12, 31, 23, 59, 58, "2021-Dec-31 23:59:58", "12/31/2021 23:59:58"},
      {2030, 1, 1, 0, 0, 0, "2030-Jan-01 00:00:00", "01/01/2030 00:00:00"},
      {2015, 9, 10, 12, 30, 0, "2015-Sep-10 12:30:00", "09/10/2015 12:30:00"},
  };
  for (const Case& c : cases) {
    std::time_t t = LocalCalendarTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(Vurn::Entry::RunTimeText(t), c.run);
    EXPECT_EQ(Vurn::Entry::LocalTimeText(t), c.host);
  }
}

TEST(LocalTime, ATimeWithoutLocalFormFailsEachInItsOwnWay) {
  // Far beyond any year the conversion can express.
  const std::time_t hopeless = static_cast<std::time_t>(0x7FFFFFFFFFFFFFFFLL);
  try {
    Vurn::Entry::RunTimeText(hopeless);
    // Without this a call that raised nothing would pass.
    ADD_FAILURE() << "no error raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "could not convert calendar time to local time");
  }
  EXPECT_EQ(Vurn::Entry::LocalTimeText(hopeless), "");
}

}  // namespace
