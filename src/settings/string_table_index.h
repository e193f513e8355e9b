// Indices of the string-table entries that the library looks up. An entry
// named ...Pair is the key of the pair of the run options or the DNA that
// holds that value.
#pragma once

#include <cstdint>

namespace Vurn::Settings::Table {

enum : std::uint32_t {
  kEnvelopeKeySuffix = 0,
  kExtraTextPair = 1,
  kDnaPasswordPair = 2,
  kRunTimePair = 4,
  kProductVersion = 24,
  kIexplore = 25,
  kFirefox = 26,
  kFirefoxBin = 27,
  kNavigator = 28,
  kNetscapeBin = 29,
  kOpera = 30,
  kChrome = 31,
  kSafari = 32,
  kStationKeyPair = 33,
  kNetworkKeyPair = 34,
  kDiskSerialPair = 35,
  kBurnedInMacsPair = 36,
  kOptionModePair = 37,
  kCpuidPair = 38,
  kWindowsFolderTimePair = 39,
  kDateQueryAddressPair = 41,
  kCallModePair = 42,
  kLibraryVersionPair = 43,
  kEnvironmentPair = 44,
  kBrowserFileNamePair = 45,
  kBrowserCodePair = 46,
  kBrowserVersionPair = 47,
  kWindowsVersionPair = 48,
  kRequestFieldsPair = 49,
};

}  // namespace Vurn::Settings::Table
