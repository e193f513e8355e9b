// The genes: each fills one value of the facts, in the DNA's order.
#include "genes/station_facts.h"

#include "codec/checksum.h"
#include "genes/browser_util.h"
#include "genes/hardware_digest.h"
#include "genes/network_key.h"
#include "genes/station_call.h"
#include "persist/state_file.h"
#include "system/os/os_probes.h"

namespace Vurn::Genes {

const char kLibraryVersion[] = "1.2.0.0";

// Each answer that several genes need is asked for once and passed on, so the genes of one call
// agree with each other.
void FillGenes(StationCall& call, StationFacts& facts) {
  Hardware::IVurnHardware& hardware = call.Hardware();
  const int vmKind = call.VirtualMachineKind();
  facts.stationKey = call.StationKeyText();
  // Any kind other than 0 counts as inside a virtual machine here; the digests below get the kind
  // itself.
  facts.networkKey = NetworkKey(hardware, vmKind != 0, call.Keys(), facts.optionMode, facts.flags, call.Shared());
  facts.stationNumber = Persist::GetStationNumber(facts.optionMode, call.StationKeyText(), call.Keys(), call.Shared());
  facts.diskSerialChecksum = Codec::Crc32Hex(hardware.GetDiskSerial());
  facts.burnedInMacsChecksum = Codec::Crc32Hex(hardware.GetPermanentMacList());
  // The seventh field is EBX of CPUID leaf 1, whose top byte is the initial APIC ID: it can change
  // with the processor the thread runs on, and so would the checksum.
  facts.cpuidChecksum = Codec::Crc32Hex(RemoveSeventhField(hardware.GetCpuIdText()));
  facts.windowsFolderTimeChecksum = Codec::Crc32Hex(hardware.GetWindowsFolderTime());
  // The four digests differ only in their mask of parts. This one follows the run's flags; the
  // next three have fixed masks, so other flags leave them comparable between runs.
  facts.runPartsDigest = HardwareDigest(hardware, vmKind, facts.flags);
  facts.allPartsDigest = HardwareDigest(hardware, vmKind, kAllHardwareParts);
  facts.uuidCpuidDiskVmDigest = HardwareDigest(hardware, vmKind, kPartSystemUuid | kPartVmKind | kPartDiskSerial | kPartCpuid);
  facts.boardFolderDiskVmDigest =
      HardwareDigest(hardware, vmKind, kPartWindowsFolderDate | kPartVmKind | kPartBoard | kPartDiskSerial);
  facts.libraryVersion = kLibraryVersion;
  const bool hasBattery = Vurn::System::HasSystemBattery();
  facts.environmentCode = std::to_string(EnvironmentCode(vmKind, hasBattery, &Vurn::System::IsRemoteSession));
  const BrowserUtil browser(call.Shared());
  // Name, code and version all come from this one path, so they describe the same browser.
  const std::string browserPath = browser.BrowserPath();
  facts.browserFileName = browser.FileBaseName(browserPath);
  facts.browserCode = browser.BrowserCode(browserPath);
  facts.browserVersion = browser.FileProductVersion(browserPath);
  facts.windowsVersion = Vurn::System::GetOsVersionText();
  facts.hasBattery = hasBattery ? "1" : "0";
}

}  // namespace Vurn::Genes
