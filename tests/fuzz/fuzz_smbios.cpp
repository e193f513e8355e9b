// The SMBIOS table walk and its getters fed raw tables: the firmware-table
// form with its header, and a physical-memory image with an entry point,
// both through the pure walk and through the decoder on a simulated station.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "hardware/smbios/dmi_decode.h"
#include "hardware/smbios/smbios_parse.h"
#include "platform/process_caches.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/station.h"

namespace Sim = Vurn::Platform::Sim;

namespace {

void Walk(const std::uint8_t* table, std::size_t size, std::uint16_t version) {
  const std::size_t count = Vurn::Hardware::CountSmbiosStructures(table, size);
  for (std::uint8_t type : {0, 1, 2, 3, 127}) {
    Vurn::Hardware::DmiHeader header;
    if (!Vurn::Hardware::FindSmbiosStructure(table, size, count + 2, type, header)) continue;
    char out[1024];
    for (std::uint8_t n = 0; n < 6; ++n) Vurn::Hardware::ReadSmbiosString(table, size, header, n, out, sizeof out);
    const std::size_t offset = static_cast<std::size_t>(header.data - table);
    if (header.length >= 0x18 && offset + 0x18 <= size) {
      char uuid[37];
      Vurn::Hardware::FormatSmbiosUuid(header.data + 8, version, uuid, sizeof uuid);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const std::string rest = in.Rest();
  // An exact-size copy, so that any read past the end is caught.
  std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();

  switch (mode % 4) {
    case 0: {  // firmware-table reply: header + table
      Vurn::Hardware::RawSmbiosData raw;
      if (p != nullptr && Vurn::Hardware::ParseRawSmbiosData(p, bytes.size(), raw)) {
        Walk(raw.table, raw.tableLength, raw.version);
      }
      break;
    }
    case 1: {  // BIOS area with an entry point somewhere in it
      std::size_t offset = 0;
      Vurn::Hardware::SmbiosEntryPoint entry;
      if (p != nullptr && Vurn::Hardware::FindSmbiosEntryPoint(p, bytes.size(), offset, entry)) {
        Walk(p + offset, bytes.size() - offset, entry.version);
      }
      break;
    }
    case 2: {  // the decoder, on a station whose firmware returns these bytes
      auto station = Sim::MakeDefaultStation();
      station->firmware.rawFirmwareTable = bytes;
      Sim::ScopedStation scope(station);
      Vurn::Platform::ResetProcessCachesForTesting();
      Vurn::Hardware::CDmiDecode decoder;
      decoder.Load();
      decoder.GetSystemUuid();
      decoder.GetSystemManufacturer();
      decoder.GetSystemProductName();
      decoder.GetBoardProduct();
      break;
    }
    default: {  // the decoder on Windows XP, reading physical memory
      auto station = Sim::MakeDefaultStation();
      station->os.version.major = 5;
      station->os.version.minor = 1;
      station->os.version.build = 2600;
      station->isAdministrator = true;
      station->firmware.writeEntryPoint = false;
      station->firmware.memoryPatches[0xF0000] = bytes;
      Sim::ScopedStation scope(station);
      Vurn::Platform::ResetProcessCachesForTesting();
      Vurn::Hardware::CDmiDecode decoder;
      decoder.Load();
      decoder.GetSystemUuid();
      decoder.GetBoardProduct();
      break;
    }
  }
  return 0;
}
