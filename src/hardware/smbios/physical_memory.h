// Reading physical memory through the "\device\physicalmemory" section of
// the native system interface (Windows 2000 and XP; later releases refuse
// it to user mode). The section functions are taken from "ntdll.dll" by
// name at every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/handles.h"
#include "platform/win32.h"

namespace Vurn::Hardware {

class CPhysicalMemory {
 public:
  // ntdll: the module handle of "ntdll.dll" (null: every call fails).
  explicit CPhysicalMemory(HMODULE ntdll);
  virtual ~CPhysicalMemory();
  CPhysicalMemory(const CPhysicalMemory&) = delete;
  CPhysicalMemory& operator=(const CPhysicalMemory&) = delete;

  // Opens the section for mapping views to read; true when it is open.
  bool OpenSection();
  // Maps a read-only view of size bytes at physical address. On success
  // address is the page-aligned offset the system mapped from and size the
  // view's size. The previous view, if any, is released first.
  bool MapView(std::uint32_t& address, std::size_t& size);
  // Maps size bytes at address and copies the view from offset on into
  // destination (size bytes), never more than the view holds.
  bool ReadRange(std::uint32_t address, void* destination, std::size_t size, std::size_t offset);

 private:
  void UnmapView();

  HMODULE ntdll_;
  Vurn::Platform::KernelHandle section_;
  void* view_ = nullptr;
  bool opened_ = false;
};

}  // namespace Vurn::Hardware
