// IDENTIFY DEVICE data as a drive sends it, for the station's drives and
// for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vurn::Platform::Sim {

// A 512-byte IDENTIFY DEVICE block with the given text fields, laid out as the
// drive sends it: serial in words 10-19, firmware revision in 23-26, model in
// 27-46, each word holding its first character in the high byte and the field
// padded with blanks.
std::vector<std::uint8_t> MakeIdentifyBlock(const std::string& serial, const std::string& revision,
                                            const std::string& model);

}  // namespace Vurn::Platform::Sim
