// The one object through which the library asks for the station's hardware
// identifiers. Every identifier comes back as text; the slot order is part of
// the contract (genes and the report call the slots by position).
#pragma once

#include <memory>
#include <string>

namespace QV::Hardware {
class CDmiDecode;
}

namespace Vurn {

class IVurnHardware {
 public:
  virtual ~IVurnHardware() = default;
  virtual std::string GetVolumeSerial() const = 0;       // 1
  virtual std::string GetDiskSerial() const = 0;         // 2
  virtual std::string GetStationName() const = 0;        // 3
  virtual std::string GetMacList() const = 0;            // 4
  virtual std::string GetPermanentMacList() const = 0;   // 5
  virtual std::string GetCpuIdText() const = 0;          // 6
  virtual std::string GetWindowsFolderTime() const = 0;  // 7
  virtual std::string GetSystemUuid() const = 0;         // 8
  virtual std::string GetBoardProduct() const = 0;       // 9
};

class CVurnHardware : public IVurnHardware {
 public:
  CVurnHardware();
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
  std::shared_ptr<QV::Hardware::CDmiDecode> decoder_;
};

}  // namespace Vurn
