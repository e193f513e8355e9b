// IDENTIFY blocks of any content, through the pure parser and through the
// three drive readers on a simulated station.
#include <vector>

#include "fuzz_input.h"
#include "hardware/disks/disk_serial.h"
#include "hardware/disks/identify_data.h"
#include "platform/process_caches.h"
#include "platform/sim/station.h"
#include "platform/sim/storage/station_storage.h"

// The pure parser runs on every input; bit 0 of the first byte also sends the same block through
// the simulated drives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const int first = in.Byte() % 256, last = in.Byte() % 256;
  std::string rest = in.Rest();
  // Short input leaves the tail of the block zero, and input beyond the block size is ignored.
  std::vector<std::uint8_t> block(Vurn::Hardware::kIdentifyBlockSize, 0);
  for (std::size_t i = 0; i < rest.size() && i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(rest[i]);

  const Vurn::Hardware::IdentifyWords words = Vurn::Hardware::WidenIdentifyWords(block.data());
  Vurn::Hardware::DiskIdentity identity{};
  Vurn::Hardware::ParseIdentity(words, identity);
  char out[100];
  // At most 49 words of two characters each: 98 bytes and a terminator fit in the 100 of out.
  if (first <= last && last - first < 49) Vurn::Hardware::ExtractIdentifyString(words, first, last, out, sizeof out);

  if (mode & 1) {
    auto station = Vurn::Platform::Sim::MakeDefaultStation();
    station->isAdministrator = true;
    for (auto& drive : station->storage.drives) drive.second.identify = block;
    for (auto& port : station->storage.scsiPorts) {
      for (auto& device : port.second.identify) device.second = block;
    }
    Vurn::Platform::Sim::ScopedStation scope(station);
    // Process caches outlive a single input; without the reset an answer kept from an earlier
    // station could be used instead of this block.
    Vurn::Platform::ResetProcessCachesForTesting();
    Vurn::Hardware::GetDiskSerialNumber();
  }
  return 0;
}
