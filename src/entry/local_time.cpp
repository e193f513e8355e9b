/*
 * Turns a calendar time into local text in two layouts, each with an overload that takes the
 * current time from the platform clock. They differ on failure: the layout with month names
 * throws, the numeric one returns an empty string that a caller can pass on.
 */
#include "entry/local_time.h"

#include <cstdio>
#include <stdexcept>

#include "platform/clock.h"

namespace Vurn::Entry {

std::string RunTimeText(std::time_t time) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  // tm_mon indexes kMonths below, so a month outside 0 to 11 is treated like a failed conversion.
  if (!Vurn::Platform::ToLocalTime(time, &local) || local.tm_mon < 0 || local.tm_mon > 11) {
    throw std::runtime_error("could not convert calendar time to local time");
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", local.tm_year + 1900, kMonths[local.tm_mon],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string RunTimeText() { return RunTimeText(Vurn::Platform::Now()); }

std::string LocalTimeText(std::time_t time) {
  std::tm local{};
  if (!Vurn::Platform::ToLocalTime(time, &local)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string LocalTimeText() { return LocalTimeText(Vurn::Platform::Now()); }

}  // namespace Vurn::Entry
