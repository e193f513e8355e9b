// "\Device\PhysicalMemory" through the native section functions of
// "ntdll.dll" (RtlInitUnicodeString, NtOpenSection, NtMapViewOfSection,
// NtUnmapViewOfSection), over the station's physical memory image: the BIOS
// area with the SMBIOS entry point, the structure table, and patches.
#include "platform/sim/firmware/sim_physical_memory.h"

#include <memory>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "platform/sim/firmware/api_firmware.h"
#include "platform/sim/firmware/smbios_table_builder.h"
#include "platform/sim/firmware/station_firmware.h"
#include "platform/sim/os/station_os.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Serves reads of physical memory as private snapshots. Opening checks the name and the caller's
// rights and yields a section that remembers only its granted access. Mapping checks the
// protection against that access, widens the request to whole pages, fills fresh memory from the
// station's firmware state and records the view in a table keyed by address. Unmapping looks the
// address up there and frees the view. The table is shared by all callers and guarded by one
// mutex.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const char kPhysicalMemoryName[] = "\\Device\\PhysicalMemory";

// Holds no memory contents: the image is put together at each mapping, so firmware settings
// changed after the open still show in later views.
class SimSection : public SimObject {
 public:
  explicit SimSection(ACCESS_MASK access) : access(access) {}
  ACCESS_MASK access;
};

// A mapped view: page-aligned memory of its own, released on unmap.
class SimView : public SimObject {
 public:
  // Callers receive the base address and not the object, so a view does not count as a kernel
  // handle.
  bool IsKernelHandle() const override { return false; }
  // The alignment must be a power of two for the aligned operator new; PageSize sees to that.
  SimView(std::size_t size, std::size_t alignment)
      : size(size), alignment(alignment),
        base(static_cast<std::uint8_t*>(::operator new(size, std::align_val_t(alignment)))) {
    std::memset(base, 0, size);
  }
  // Memory from the aligned operator new must be released with the same alignment.
  ~SimView() override { ::operator delete(base, std::align_val_t(alignment)); }
  std::size_t size;
  std::size_t alignment;
  std::uint8_t* base;
};

std::mutex& ViewMutex() {
  static std::mutex m;
  return m;
}
// Ordered by base address, which the search in SimNtUnmapViewOfSection relies on. Hold ViewMutex
// for every access. An entry owns its view until the unmap.
std::map<std::uintptr_t, SimView*>& Views() {
  static std::map<std::uintptr_t, SimView*> views;
  return views;
}

// Structures in a table, walked by their lengths and string sets.
std::uint16_t CountStructures(const std::vector<std::uint8_t>& table) {
  std::size_t p = 0;
  std::uint16_t count = 0;
  // A tail of fewer than 4 bytes cannot hold a header and is not counted. The walk ends by size
  // and not at the type 127 structure, which is counted too, so the default table gives 4.
  while (p + 4 <= table.size()) {
    // The length byte covers the header and formatted area, so this lands on the string set. For
    // 7F 04 FF FE 00 00, p goes to 4, finds the double NUL at once, then moves to 6 with a count
    // of 1.
    p += table[p + 1];
    while (p + 1 < table.size() && (table[p] != 0 || table[p + 1] != 0)) ++p;
    p += 2;
    ++count;
  }
  return count;
}

// Copies the part of piece (at pieceAddress) that falls in [address, address + size).
void Overlay(std::uint64_t address, std::uint8_t* dest, std::size_t size, std::uint64_t pieceAddress,
             const std::vector<std::uint8_t>& piece) {
  // With a view of 0x1000 bytes at 0xFC000 and the 31-byte entry point at 0xFC2A0, the overlap is
  // 0xFC2A0 to 0xFC2BF, copied to dest + 0x2A0. A piece wholly outside the view gives begin >= end
  // and copies nothing.
  const std::uint64_t begin = std::max(address, pieceAddress);
  const std::uint64_t end = std::min(address + size, pieceAddress + piece.size());
  if (begin >= end) return;
  std::memcpy(dest + (begin - address), piece.data() + (begin - pieceAddress), static_cast<std::size_t>(end - begin));
}

// Later layers cover earlier ones: zeros, entry point, table, patches. Changing the order changes
// which bytes win where pieces overlap.
void ReadPhysicalMemory(const FirmwareState& f, std::uint64_t address, std::uint8_t* dest, std::size_t size) {
  std::memset(dest, 0, size);
  if (f.writeEntryPoint) {
    const std::uint16_t count = f.structureCount ? *f.structureCount : CountStructures(f.smbiosTable);
    Overlay(address, dest, size, f.entryPointAddress,
            BuildSmbiosEntryPoint(f.majorVersion, f.minorVersion, static_cast<std::uint16_t>(f.smbiosTable.size()),
                                  f.tableAddress, count));
  }
  // Placed even when no entry point is written, so the table can be present in memory with nothing
  // pointing at it.
  Overlay(address, dest, size, f.tableAddress, f.smbiosTable);
  // The map runs by rising address, so where two patches overlap the one that starts higher wins.
  for (const auto& patch : f.memoryPatches) Overlay(address, dest, size, patch.first, patch.second);
}

bool SameName(const UNICODE_STRING& name, bool ignoreCase) {
  const std::size_t length = std::strlen(kPhysicalMemoryName);
  // Length counts bytes without a terminator: the 22 characters of the name need exactly 44. The
  // buffer therefore need not end in NUL.
  if (name.Buffer == nullptr || name.Length != length * sizeof(WCHAR)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    WCHAR a = name.Buffer[i];
    WCHAR b = static_cast<WCHAR>(kPhysicalMemoryName[i]);
    if (ignoreCase) {
      // Folding A to Z is enough because the expected name is plain ASCII; any other character can
      // only mismatch.
      if (a >= 'A' && a <= 'Z') a = static_cast<WCHAR>(a - 'A' + 'a');
      if (b >= 'A' && b <= 'Z') b = static_cast<WCHAR>(b - 'A' + 'a');
    }
    if (a != b) return false;
  }
  return true;
}

// The rounding in SimNtMapViewOfSection and the aligned allocation need a power of two. 4096 &
// 4095 is 0 and passes; 0 or 3000 falls back to 4096.
std::size_t PageSize(const Station& station) {
  const std::size_t page = station.os.pageSize;
  return page >= 512 && (page & (page - 1)) == 0 ? page : 4096;
}

}  // namespace

VOID NTAPI SimRtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  CountCall("RtlInitUnicodeString");
  std::size_t length = 0;
  if (source != nullptr) {
    while (source[length] != 0) ++length;
  }
  // The text is not copied, so source must outlive the descriptor. For "abc" Length is 6 and
  // MaximumLength 8, which includes the terminator; a null source gives 0, 0 and a null buffer.
  destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
  destination->MaximumLength = static_cast<USHORT>(source == nullptr ? 0 : (length + 1) * sizeof(WCHAR));
  destination->Buffer = const_cast<PWSTR>(source);
}

NTSTATUS NTAPI SimNtOpenSection(PHANDLE section, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES attributes) {
  const SimCall call("NtOpenSection");
  Station& station = call.station();
  if (section == nullptr || attributes == nullptr) return STATUS_INVALID_PARAMETER;
  *section = nullptr;
  if (attributes->Length != sizeof(OBJECT_ATTRIBUTES) || attributes->ObjectName == nullptr) {
    return STATUS_INVALID_PARAMETER;
  }
  // Names relative to a directory handle are not simulated: nothing is found.
  if (attributes->RootDirectory != nullptr) return STATUS_OBJECT_NAME_NOT_FOUND;
  const FirmwareState& firmware = station.firmware;
  const bool ignoreCase = !firmware.objectNamesCaseSensitive || (attributes->Attributes & OBJ_CASE_INSENSITIVE) != 0;
  if (!SameName(*attributes->ObjectName, ignoreCase)) return STATUS_OBJECT_NAME_NOT_FOUND;
  const ACCESS_MASK known = SECTION_QUERY | SECTION_MAP_WRITE | SECTION_MAP_READ | SECTION_MAP_EXECUTE;
  // Rights outside these four are refused, so SECTION_ALL_ACCESS fails here even for an
  // administrator.
  if (desiredAccess == 0 || (desiredAccess & ~known) != 0) return STATUS_ACCESS_DENIED;
  // Tested apart from the administrator rule, so it shuts out administrators as well.
  if (firmware.physicalMemoryDenied) return STATUS_ACCESS_DENIED;
  if (firmware.physicalMemoryAdminOnly && !station.isAdministrator) return STATUS_ACCESS_DENIED;
  *section = new SimSection(desiredAccess);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI SimNtMapViewOfSection(HANDLE sectionHandle, HANDLE process, PVOID* baseAddress, ULONG_PTR zeroBits,
                                     SIZE_T commitSize, PLARGE_INTEGER sectionOffset, PSIZE_T viewSize,
                                     SECTION_INHERIT inherit, ULONG allocationType, ULONG protection) {
  const SimCall call("NtMapViewOfSection");
  Station& station = call.station();
  SimSection* section = HandleAs<SimSection>(sectionHandle);
  if (section == nullptr || process != kCurrentProcess) return STATUS_INVALID_HANDLE;
  if (baseAddress == nullptr || viewSize == nullptr) return STATUS_INVALID_PARAMETER;
  // A view at an address of the caller's choosing is not simulated.
  if (*baseAddress != nullptr) return STATUS_CONFLICTING_ADDRESSES;
  if (zeroBits > 21 || (inherit != ViewShare && inherit != ViewUnmap) || allocationType != 0) {
    return STATUS_INVALID_PARAMETER;
  }
  ACCESS_MASK needed = 0;
  if (protection == PAGE_READONLY) {
    needed = SECTION_MAP_READ;
  } else if (protection == PAGE_READWRITE) {
    // Writing needs both rights. What is written stays in the view's own copy and does not reach
    // the station or other views.
    needed = SECTION_MAP_READ | SECTION_MAP_WRITE;
  } else {
    return STATUS_SECTION_PROTECTION;
  }
  if ((section->access & needed) != needed) return STATUS_ACCESS_DENIED;

  // Physical memory maps at page granularity: the offset goes down to its
  // page, and the view grows to cover the request from there.
  const std::uint64_t page = PageSize(station);
  const std::uint64_t offset = sectionOffset == nullptr ? 0 : static_cast<std::uint64_t>(sectionOffset->QuadPart);
  const std::uint64_t aligned = offset & ~(page - 1);
  // A view reaching to the end of memory (size 0) is not simulated.
  if (*viewSize == 0) return STATUS_INVALID_VIEW_SIZE;
  // For offset 0xFC2A0, 0x1F bytes and 4096-byte pages, aligned is 0xFC000, wanted is 0x2BF and
  // size becomes 0x1000.
  const std::uint64_t wanted = std::uint64_t{*viewSize} + (offset - aligned);
  const std::uint64_t size = (wanted + page - 1) & ~(page - 1);
  const FirmwareState& firmware = station.firmware;
  // The rounded view must end within physical memory and may take at most 16 MiB.
  if (aligned + size > firmware.physicalMemorySize || size > 0x01000000u) return STATUS_INVALID_VIEW_SIZE;
  if (commitSize > size) return STATUS_INVALID_PARAMETER;

  // The unique_ptr frees the view if filling or recording it throws; release() hands it to the
  // table only after the insertion.
  auto owned = std::make_unique<SimView>(static_cast<std::size_t>(size), static_cast<std::size_t>(page));
  SimView* view = owned.get();
  ReadPhysicalMemory(firmware, aligned, view->base, view->size);
  {
    std::lock_guard<std::mutex> views(ViewMutex());
    Views()[reinterpret_cast<std::uintptr_t>(view->base)] = view;
  }
  owned.release();
  *baseAddress = view->base;
  *viewSize = static_cast<SIZE_T>(size);
  // The caller gets the page start back and finds its data at the base plus the difference, 0x2A0
  // in the example above.
  if (sectionOffset != nullptr) sectionOffset->QuadPart = static_cast<LONGLONG>(aligned);
  return STATUS_SUCCESS;
}

NTSTATUS NTAPI SimNtUnmapViewOfSection(HANDLE process, PVOID baseAddress) {
  CountCall("NtUnmapViewOfSection");
  if (process != kCurrentProcess) return STATUS_INVALID_HANDLE;
  SimView* view = nullptr;
  {
    // Any address inside the view names it.
    std::lock_guard<std::mutex> views(ViewMutex());
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(baseAddress);
    // Finds the first view that starts above the address, so the one before it is the only
    // candidate. For a view of 0x1000 bytes at 0x10000, address 0x10010 matches and 0x11000 does
    // not.
    auto it = Views().upper_bound(address);
    if (it == Views().begin()) return STATUS_NOT_MAPPED_VIEW;
    --it;
    if (address >= it->first + it->second->size) return STATUS_NOT_MAPPED_VIEW;
    view = it->second;
    Views().erase(it);
  }
  // Once erased under the lock, the view can't be found by another call, so it can be freed
  // outside it.
  delete view;
  return STATUS_SUCCESS;
}

}  // namespace Vurn::Platform::Sim
