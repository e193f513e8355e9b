// The one object through which the library asks for the station's hardware
// identifiers. Every identifier comes back as text. One facade serves one
// call of the library and asks the station each question once: a question
// asked again is answered from what the facade holds. Tests give their own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "request/request_context.h"

namespace Vurn::Hardware {
class CDmiDecode;
}

namespace Vurn::Hardware {

class IVurnHardware {
 public:
  virtual ~IVurnHardware() = default;
  virtual std::string GetVolumeSerial() const = 0;  // the C: volume serial number, in decimal
  virtual std::string GetDiskSerial() const = 0;  // the serial of physical drive 0
  virtual std::string GetStationName() const = 0;  // the computer name
  virtual std::string GetMacList() const = 0;  // the current MAC addresses
  virtual std::string GetPermanentMacList() const = 0;  // the burned-in MAC addresses
  virtual std::string GetCpuIdText() const = 0;  // the CPUID values
  virtual std::string GetWindowsFolderTime() const = 0;  // the Windows folder's write time, in signed decimal
  virtual std::string GetSystemUuid() const = 0;  // the SMBIOS system UUID
  virtual std::string GetBoardProduct() const = 0;  // the SMBIOS baseboard product
};

class CVurnHardware : public IVurnHardware {
 public:
  // A facade of one call (call not null: its collectors share what they
  // read), or on its own.
  explicit CVurnHardware(Vurn::Request::Call* call = nullptr);
  ~CVurnHardware() override;
  std::string GetVolumeSerial() const override;
  std::string GetDiskSerial() const override;
  std::string GetStationName() const override;
  std::string GetMacList() const override;
  std::string GetPermanentMacList() const override;
  std::string GetCpuIdText() const override;
  std::string GetWindowsFolderTime() const override;
  std::string GetSystemUuid() const override;
  std::string GetBoardProduct() const override;

 private:
  // Each answer once asked.
  struct Answers {
    std::optional<std::string> volumeSerial, diskSerial, stationName, macList, permanentMacList, cpuIdText,
        windowsFolderTime;
  };
  template <typename Ask>
  static std::string Once(std::optional<std::string>& answer, Ask&& ask) {
    if (!answer) answer = ask();
    return *answer;
  }

  Vurn::Request::Call* call_;
  std::shared_ptr<Vurn::Hardware::CDmiDecode> decoder_;
  mutable Answers answers_;
};

}  // namespace Vurn::Hardware
