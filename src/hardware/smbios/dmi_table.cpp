#include "hardware/smbios/dmi_table.h"

#include <cstring>

#include "hardware/smbios/smbios_parse.h"
#include "platform/bind_function.h"
#include "platform/win32.h"
#include "request/request_context.h"
#include "system/os/os_family_code.h"

namespace Vurn::Hardware {
namespace {

using GetSystemFirmwareTableFn = UINT(WINAPI*)(DWORD, DWORD, PVOID, DWORD);

constexpr DWORD kRsmbProvider = 0x52534D42u;  // 'RSMB'
constexpr int kFirmwareServiceFamily = Vurn::System::OsFamily::WindowsServer2003;
constexpr std::uint32_t kBiosArea = 0x000F0000u;
constexpr std::uint32_t kViewRequest = 0x10000u;
// No family code: the running system's, asked on loading.
constexpr int kFamilyOfTheLoad = -1;

// Looked up for each load: releases before Server 2003 SP1 lack it, and then
// the table is as good as empty.
GetSystemFirmwareTableFn BindGetSystemFirmwareTable() {
  HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return Platform::BindFunction<GetSystemFirmwareTableFn>(kernel32, "GetSystemFirmwareTable");
}

const Vurn::Request::Slot kLoadedTables{"SMBIOS table"};

}  // namespace

// What a load found: the fields it sets.
struct CDmiTable::Loaded {
  bool loaded = false;
  std::uint16_t version = 0;
  std::uint32_t address = 0;
  std::uint16_t length = 0;
  std::uint16_t count = 0;
  std::uint32_t pageOffset = 0;
  std::shared_ptr<std::vector<std::uint8_t>> buffer;
};

// The running system's family is asked when the table is loaded, in the call
// that loads it.
CDmiTable::CDmiTable() : CDmiTable(kFamilyOfTheLoad) {}

CDmiTable::CDmiTable(int osFamily) : osFamily_(osFamily), buffer_(std::make_shared<std::vector<std::uint8_t>>()) {}

CDmiTable::~CDmiTable() = default;

bool CDmiTable::Load(Vurn::Request::Call* call) {
  if (osFamily_ == kFamilyOfTheLoad) osFamily_ = Vurn::System::GetOsFamilyCode(call);
  // The table is not changed by what reads it, so tables share its copy.
  const Loaded found =
      Vurn::Request::Once(call, kLoadedTables, std::to_string(osFamily_), [this] { return LoadAnew(); });
  version_ = found.version, address_ = found.address, length_ = found.length, count_ = found.count;
  pageOffset_ = found.pageOffset;
  buffer_ = found.buffer;
  return found.loaded;
}

CDmiTable::Loaded CDmiTable::LoadAnew() {
  const bool loaded = osFamily_ < kFirmwareServiceFamily ? LoadFromPhysicalMemory() : LoadFromFirmware();
  if (!loaded) {
    // What a failed candidate left behind is no table.
    version_ = 0, address_ = 0, length_ = 0, count_ = 0, pageOffset_ = 0;
    buffer_ = std::make_shared<std::vector<std::uint8_t>>();
  }
  return Loaded{loaded, version_, address_, length_, count_, pageOffset_, buffer_};
}

bool CDmiTable::LoadFromFirmware() {
  const GetSystemFirmwareTableFn getTable = BindGetSystemFirmwareTable();
  if (getTable == nullptr) return false;
  const UINT needed = getTable(kRsmbProvider, 0, nullptr, 0);
  if (needed == 0) return false;
  // A few bytes more than told, for a table that grows a little meanwhile.
  const DWORD size = needed + 4;
  std::vector<std::uint8_t> reply(size, 0);
  const UINT returned = getTable(kRsmbProvider, 0, reply.data(), size);
  if (returned > size) return false;
  RawSmbiosData raw;
  if (!ParseRawSmbiosData(reply.data(), returned, raw)) return false;

  // The table is taken as it came; its location in our heap says nothing
  // about it, so no alignment rule applies here.
  const std::size_t length = raw.tableLength > 0xFFFFu ? 0xFFFFu : raw.tableLength;
  if (length == 0) return false;
  version_ = raw.version;
  length_ = static_cast<std::uint16_t>(length);
  count_ = static_cast<std::uint16_t>(CountSmbiosStructures(raw.table, raw.tableLength));
  buffer_ = std::make_shared<std::vector<std::uint8_t>>(raw.table, raw.table + length);
  return true;
}

bool CDmiTable::LoadFromPhysicalMemory() {
  if (osFamily_ != Vurn::System::OsFamily::Windows2000 && osFamily_ != Vurn::System::OsFamily::WindowsXp) return false;
  const std::uint32_t size = MappedSize(kBiosArea);
  if (size == 0) return false;
  std::vector<std::uint8_t> area(size, 0);
  if (!Memory().ReadRange(kBiosArea, area.data(), area.size(), 0)) return false;
  SmbiosEntryPoint entry;
  for (std::size_t offset = 0; FindSmbiosEntryPoint(area.data(), area.size(), offset, entry); offset += 32) {
    if (ReadFromPhysicalMemory(entry)) return true;
  }
  return false;
}

bool CDmiTable::ReadFromPhysicalMemory(const SmbiosEntryPoint& entry) {
  version_ = entry.version;
  address_ = entry.tableAddress;
  length_ = entry.tableLength;
  count_ = entry.structureCount;
  const std::uint32_t page = PageSize();
  pageOffset_ = page == 0 ? 0 : address_ % page;
  // A table at the very start of a page is taken for a bogus address.
  if (pageOffset_ == 0) return false;
  const std::uint32_t bufferSize = MappedSize(address_);
  if (bufferSize == 0) return false;
  buffer_ = std::make_shared<std::vector<std::uint8_t>>(bufferSize, 0);
  return Memory().ReadRange(address_, buffer_->data(), buffer_->size(), pageOffset_);
}

std::uint32_t CDmiTable::PageSize() const {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  ::GetSystemInfo(&info);
  return info.dwPageSize;
}

Vurn::Hardware::CPhysicalMemory& CDmiTable::Memory() {
  if (!memory_) memory_ = std::make_shared<Vurn::Hardware::CPhysicalMemory>(::GetModuleHandleA("ntdll.dll"));
  return *memory_;
}

// The size of the view the system grants at address for a 64 KiB request,
// or what such a view would span when it cannot be mapped.
std::uint32_t CDmiTable::MappedSize(std::uint32_t address) {
  if (!Memory().OpenSection()) return 0;
  std::uint32_t mapped = address;
  std::size_t size = kViewRequest;
  if (Memory().MapView(mapped, size)) return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  const std::uint32_t page = PageSize();
  return kViewRequest + (page == 0 ? 0 : address % page);
}

}  // namespace Vurn::Hardware
