// Indices of the string-table entries that the library looks up.
#pragma once

#include <cstdint>

namespace Vurn::Table {

enum : std::uint32_t {
  kEnvelopeKeySuffix = 0,
  kVurn18 = 1,
  kVurn11 = 2,
  kVurn10 = 4,
  kProductVersion = 24,
  kIexplore = 25,
  kFirefox = 26,
  kFirefoxBin = 27,
  kNavigator = 28,
  kNetscapeBin = 29,
  kOpera = 30,
  kChrome = 31,
  kSafari = 32,
  kVurn01 = 33,
  kVurn02 = 34,
  kVurn04 = 35,
  kVurn05 = 36,
  kVurn17 = 37,
  kVurn06 = 38,
  kVurn07 = 39,
  kVurn16 = 41,
  kVurn14 = 42,
  kVurn19 = 43,
  kVurn12 = 44,
  kVurn13 = 45,
  kVurn21 = 46,
  kVurn20 = 47,
  kVurn22 = 48,
  kVurn15 = 49,
};

}  // namespace Vurn::Table
