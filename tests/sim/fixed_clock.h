// A fixed calendar clock and a fixed local time zone for the life of a test,
// so that the report's time texts can be written out by hand.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"

class FixedClock {
 public:
  explicit FixedClock(std::time_t t) { Vurn::Platform::SetClockForTesting([t] { return t; }); }
  ~FixedClock() { Vurn::Platform::SetClockForTesting(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

// zone is a POSIX TZ text such as "VRN+08" (eight hours behind UTC), which
// needs no time-zone database.
class FixedTimeZone {
 public:
  explicit FixedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~FixedTimeZone() {
    if (hadZone_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedTimeZone(const FixedTimeZone&) = delete;
  FixedTimeZone& operator=(const FixedTimeZone&) = delete;

 private:
  bool hadZone_ = false;
  std::string old_;
};
