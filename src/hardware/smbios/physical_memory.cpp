/*
 * Copies ranges of physical memory into a caller's buffer by mapping read-only views of a native
 * section object. A read opens the section on first use, maps a view of the wanted range, copies
 * from it and leaves it mapped; the next mapping or the destructor releases it. So the object
 * holds at most one view at a time, while the opened section is kept for later reads. A native
 * function that cannot be bound ends an open or a mapping with false.
 */
#include "hardware/smbios/physical_memory.h"

#include <cstring>

#include "platform/bind_function.h"

namespace Vurn::Hardware {
namespace {

using RtlInitUnicodeStringFn = VOID(NTAPI*)(PUNICODE_STRING, PCWSTR);
using NtOpenSectionFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
using NtMapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID*, ULONG_PTR, SIZE_T, PLARGE_INTEGER, PSIZE_T,
                                               SECTION_INHERIT, ULONG, ULONG);
using NtUnmapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, PVOID);

// A function the system lacks fails like a refused call.
const NTSTATUS kMissingFunction = static_cast<NTSTATUS>(0xC0000001u);

// The pseudo handle that names the calling process.
HANDLE CurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

template <typename Function>
Function Bind(HMODULE ntdll, const char* name) {
  // A null module would make GetProcAddress search the executable instead.
  return ntdll == nullptr ? nullptr : Vurn::Platform::BindFunction<Function>(ntdll, name);
}

}  // namespace

CPhysicalMemory::CPhysicalMemory(HMODULE ntdll) : ntdll_(ntdll) {}

// The view goes in the body, before section_ and the other members are destroyed.
CPhysicalMemory::~CPhysicalMemory() { UnmapView(); }

// Only a successful open is remembered in opened_; after a failure the next call tries the whole
// open again.
bool CPhysicalMemory::OpenSection() {
  if (opened_) return true;
  auto initUnicodeString = Bind<RtlInitUnicodeStringFn>(ntdll_, "RtlInitUnicodeString");
  auto openSection = Bind<NtOpenSectionFn>(ntdll_, "NtOpenSection");
  if (initUnicodeString == nullptr || openSection == nullptr) return false;

  // WCHAR is 16 bits on both sides, whatever wchar_t is on the build host.
  static const char kName[] = "\\device\\physicalmemory";
  // sizeof counts the closing NUL, which RtlInitUnicodeString needs to find the length. objectName
  // then points into this array without copying it, so the array must live until the open returns.
  WCHAR name[sizeof kName];
  for (std::size_t i = 0; i < sizeof kName; ++i) name[i] = static_cast<WCHAR>(kName[i]);
  UNICODE_STRING objectName;
  initUnicodeString(&objectName, name);
  OBJECT_ATTRIBUTES attributes;
  std::memset(&attributes, 0, sizeof attributes);
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = nullptr;
  attributes.ObjectName = &objectName;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  attributes.SecurityDescriptor = nullptr;
  attributes.SecurityQualityOfService = nullptr;

  HANDLE section = nullptr;
  const NTSTATUS status = openSection(&section, SECTION_MAP_READ, &attributes);
  // Error and warning statuses have the top bit set and so are negative.
  if (status < 0) return false;
  section_.Reset(section);
  opened_ = section_.Valid();
  return opened_;
}

bool CPhysicalMemory::MapView(std::uint32_t& address, std::size_t& size) {
  // The old view goes first, even if the mapping then fails, so view_ is either null or the newest
  // view.
  UnmapView();
  if (!opened_) return false;
  auto mapView = Bind<NtMapViewOfSectionFn>(ntdll_, "NtMapViewOfSection");
  const NTSTATUS missing = kMissingFunction;
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(address);
  // offset and viewSize are both in and out: the system rounds them to what it really mapped, and
  // the caller gets those values back.
  SIZE_T viewSize = size;
  PVOID base = nullptr;
  const NTSTATUS status = mapView == nullptr ? missing
                                             : mapView(section_.Get(), CurrentProcess(), &base, 0, size, &offset,
                                                       &viewSize, ViewShare, 0, PAGE_READONLY);
  if (status < 0) return false;
  view_ = base;
  address = static_cast<std::uint32_t>(offset.QuadPart);
  size = viewSize;
  return true;
}

bool CPhysicalMemory::ReadRange(std::uint32_t address, void* destination, std::size_t size, std::size_t offset) {
  if (!OpenSection()) return false;
  std::uint32_t mappedAddress = address;
  std::size_t viewSize = size;
  if (!MapView(mappedAddress, viewSize)) return false;
  // offset counts from the start of the view, not from address. This check also keeps the
  // subtraction below from wrapping.
  if (offset >= viewSize) return false;
  const std::size_t available = viewSize - offset;
  // With a view of 0x1000 bytes, offset 0xF00 and size 0x200, only the 0x100 bytes left in the
  // view are copied.
  std::memcpy(destination, static_cast<const std::uint8_t*>(view_) + offset, available < size ? available : size);
  return true;
}

void CPhysicalMemory::UnmapView() {
  if (view_ == nullptr) return;
  auto unmapView = Bind<NtUnmapViewOfSectionFn>(ntdll_, "NtUnmapViewOfSection");
  if (unmapView != nullptr) unmapView(CurrentProcess(), view_);
  view_ = nullptr;
}

}  // namespace Vurn::Hardware
