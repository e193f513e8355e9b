// vurn probe: what this station reports through the collectors, for support.
// It shows the machine's identifiers to its own user and never a key.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "codec/seal_key.h"
#include "genes/browser_util.h"
#include "hardware/smbios/dmi_decode.h"
#include "hardware/vurn_hardware.h"
#include "options/station_key.h"
#include "persist/state_file.h"
#include "platform/tools/product_library.h"
#include "settings/built_in_seal.h"
#include "system/os/os_family_code.h"
#include "system/os/os_probes.h"
#include "system/processes/host_module_path.h"
#include "vm/virtual_machine.h"
#include "vm/vm_ware.h"

namespace Vurn::Cli {

// Gathers every value into one JSON object and prints it only at the end, so an exception from a
// collector leaves nothing on standard output; main catches it and turns it into a failure.
int RunProbe(const Args& args) {
  std::string station, error;
  OptionReader reader;
  reader.Value("--station", &station, "a profile");
  if (!reader.Read(args, nullptr, &error)) return UsageError("probe", error);
  // The profile is chosen before any collector is built or asked, so that every value below is
  // taken after the choice.
  if (!station.empty() && !Vurn::Platform::UseStationProfile(station)) {
    return Fail("probe", "--station works only in the host build");
  }

  Hardware::CVurnHardware hardware;
  Vurn::Hardware::CDmiDecode decoder;
  // Fills the decoder that the manufacturer and product lines below read, so it has to come before
  // them.
  decoder.Load();

  // The ordered type prints the keys in the order they are added here, not sorted by name.
  nlohmann::ordered_json j;
  j["os_family"] = Vurn::System::GetOsFamilyCode();
  j["os_version"] = Vurn::System::GetOsVersionText();
  j["computer_name"] = Vurn::System::GetComputerNameText();
  j["remote_session"] = Vurn::System::IsRemoteSession();
  j["has_battery"] = Vurn::System::HasSystemBattery();
  j["windows_folder_time"] = Vurn::System::GetWindowsFolderWriteTime();
  j["volume_serial"] = hardware.GetVolumeSerial();
  j["disk_serial"] = hardware.GetDiskSerial();
  j["mac_list"] = hardware.GetMacList();
  j["permanent_mac_list"] = hardware.GetPermanentMacList();
  j["cpuid_text"] = hardware.GetCpuIdText();
  j["system_uuid"] = hardware.GetSystemUuid();
  j["system_manufacturer"] = decoder.GetSystemManufacturer();
  j["system_product"] = decoder.GetSystemProductName();
  j["board_product"] = hardware.GetBoardProduct();

  j["vm_kind"] = Vurn::Vm::GetVirtualMachineKind();
  // Started as an explicit object so that it prints as {} and not null when there is no result to
  // add.
  nlohmann::ordered_json tests = nlohmann::ordered_json::object();
  for (const auto& detector : Vurn::Vm::DetectorResults()) tests[detector.first] = detector.second;
  nlohmann::ordered_json vmware = nlohmann::ordered_json::object();
  for (const auto& test : Vurn::Vm::VmWareTestResults()) vmware[test.first] = test.second;
  tests["vmware_tests"] = vmware;
  j["vm_tests"] = tests;
  // The station key is this machine's identifier, derived from its name and
  // volume; it is no setting of the system.
  Codec::SealKeys keys(Settings::BuiltInSealParams());
  const std::string stationKey = Vurn::Options::StationKey(hardware, keys, 0);
  j["station_key"] = stationKey;
  j["host_path"] = Vurn::System::GetHostModulePath();
  Genes::BrowserUtil browser;
  // Looked up once and handed to both calls below, so the code and the version speak of the same
  // path.
  const std::string browserPath = browser.BrowserPath();
  j["browser_path"] = browserPath;
  j["browser_code"] = browser.BrowserCode(browserPath);
  j["browser_version"] = browser.FileProductVersion(browserPath);
  j["station_number"] = Persist::GetStationNumber("duz", stationKey, keys);
  j["common_appdata"] = Persist::CommonAppDataFolder();
  // Text from the system may not be valid UTF-8, on which dump throws by default. With replace a
  // bad byte becomes U+FFFD and the rest of the object still prints.
  std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return 0;
}

}  // namespace Vurn::Cli
