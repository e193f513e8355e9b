// The calendar clock and its conversion to local time.
#pragma once

#include <ctime>
#include <functional>

namespace Vurn::Platform {

// Whole seconds since 1970-01-01 UTC.
std::time_t Now();

// false when the time cannot be expressed in local time.
bool ToLocalTime(std::time_t time, std::tm* out);

// Tests replace the clock; an empty function restores the system clock.
void SetClockForTesting(std::function<std::time_t()> clock);

}  // namespace Vurn::Platform
