// Readers of a physical drive's identity. Each reader is used for one
// ReadDrive and keeps the first identity it accepts.
//
// No class here has a virtual destructor: the destructors of the abstract
// classes are protected, so a reader can only be destroyed as its own
// concrete type (on the stack or through a pointer of that type), never
// through a base pointer.
#pragma once

#include "hardware/disks/identify_data.h"
#include "platform/handles.h"

namespace QV::Hardware {

class CDiskInfoBase {
 public:
  // Null when the field was not read.
  virtual const char* GetSerialNumber() = 0;
  virtual const char* GetModelNumber() = 0;
  virtual const char* GetRevisionNumber() = 0;

 protected:
  CDiskInfoBase() = default;
  ~CDiskInfoBase() = default;
  CDiskInfoBase(const CDiskInfoBase&) = default;
  CDiskInfoBase& operator=(const CDiskInfoBase&) = default;
};

class CDiskInfo : public CDiskInfoBase {
 public:
  const char* GetSerialNumber() override;
  const char* GetModelNumber() override;
  const char* GetRevisionNumber() override;
  virtual bool ReadDrive(int drive) = 0;
  // "\\.\PhysicalDrive<drive>" into buffer; returns buffer.
  virtual const char* GetDevicePath(int drive, char* buffer, int size);

 protected:
  CDiskInfo() = default;
  ~CDiskInfo() = default;

  // Opens the device of GetDevicePath(drive) for reading and writing, as the
  // SMART and miniport control codes require.
  QV::Platform::FileHandle OpenDevice(int drive);
  // Keeps the identity of a block unless the parser rejects it or this
  // reader already holds one.
  void StoreIdentifyData(const IdentifyWords& words);

 private:
  char serial_[kIdentityFieldSize] = {};
  char model_[kIdentityFieldSize] = {};
  char revision_[kIdentityFieldSize] = {};
};

}  // namespace QV::Hardware
