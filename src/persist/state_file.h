// The station number: an 8-digit token kept, sealed under the station key, in
// a small state file of the machine-wide application-data folder. The library
// only reads it; vurn writes one for installations that have no other
// component to create it.
#pragma once

#include <string>

#include "request/request_context.h"

namespace Vurn::Codec {
class SealKeys;
}

namespace Vurn::Persist {

// The option mode names the folder of a state file; an empty one is the
// library's own folder.
//
// The number, or empty, of the state file of optionMode or else of the
// library's own, opened under the station key with keys. Once found it is
// kept for the life of the process.
std::string GetStationNumber(const std::string& optionMode, const std::string& stationKey, Codec::SealKeys& keys,
                             Request::Call* call = nullptr);

// <common app data>\ZlpPlugin\<optionMode>\zlpmid3.zlp, or
// <common app data>\vurn\zlpmid3.zlp when optionMode is empty; relative when
// the folder is not known.
std::string GetStateFilePath(const std::string& optionMode, Request::Call* call = nullptr);

// The opened number of the file at path (its first 52 bytes), or empty.
std::string ReadStateFile(const std::string& path, const std::string& stationKey, Codec::SealKeys& keys);

// The machine-wide application-data folder ("Common AppData"), or empty.
std::string CommonAppDataFolder(Request::Call* call = nullptr);

// Writes the number sealed under the station key to the state file of
// optionMode, creating its folders. false with *error set on failure.
bool WriteStateFile(const std::string& optionMode, const std::string& number, const std::string& stationKey,
                    std::string* error);

// Forgets the kept number (tests that change the station).
void ResetStationNumberCache();

}  // namespace Vurn::Persist
