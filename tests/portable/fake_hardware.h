// A hardware facade with chosen answers that counts how often each slot is
// asked, for tests of the genes and of the values built from the facade.
#pragma once

#include <map>
#include <string>

#include "hardware/vurn_hardware.h"

// Set the public strings before the code under test runs; each getter returns its string as it
// stands and counts the call under its slot name. Counts only grow, so a test that needs a fresh
// count needs a fresh object.
class FakeHardware : public Vurn::Hardware::IVurnHardware {
 public:
  std::string volume = "0";
  std::string disk;
  std::string name;
  std::string macs;
  std::string permanentMacs;
  std::string cpuid;
  std::string folder;
  std::string uuid;
  std::string board;

  std::string GetVolumeSerial() const override { return Ask("volume", volume); }
  std::string GetDiskSerial() const override { return Ask("disk", disk); }
  std::string GetStationName() const override { return Ask("name", name); }
  std::string GetMacList() const override { return Ask("macs", macs); }
  std::string GetPermanentMacList() const override { return Ask("permanentMacs", permanentMacs); }
  std::string GetCpuIdText() const override { return Ask("cpuid", cpuid); }
  std::string GetWindowsFolderTime() const override { return Ask("folder", folder); }
  std::string GetSystemUuid() const override { return Ask("uuid", uuid); }
  std::string GetBoardProduct() const override { return Ask("board", board); }

  // Looks up without inserting, so a slot not asked yet gives 0. A misspelled slot name gives 0 as
  // well, which can make a "not asked" check pass for nothing.
  int Asked(const std::string& slot) const {
    auto it = asked_.find(slot);
    return it == asked_.end() ? 0 : it->second;
  }
  int AskedInAll() const {
    int n = 0;
    for (const auto& kv : asked_) n += kv.second;
    return n;
  }

 private:
  std::string Ask(const char* slot, const std::string& value) const {
    ++asked_[slot];
    return value;
  }
  // Mutable because the interface's getters are const, yet each one has to count.
  mutable std::map<std::string, int> asked_;
};
