// The 32-bit benchmark, run on demand under Wine:
//   scripts/wine-run build/win32/bin/vurn_wine_bench.exe
//
// IdentificaEstacao of the product DLL, loaded as a host loads it, beside
// the baseline: a program that makes each distinct system query of one
// report once, the same calls with the same arguments, and nothing else (no
// cipher, no text). Their ratio, printed at the end, is what the library adds
// to what the station has to be asked. The repetitions of the two take
// turns, so that a change in the machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "display_reporter.h"
#include "interleaved.h"
#include "platform/tools/product_library.h"
#include "platform/win32.h"
#include "platform/x86.h"

namespace {

// --- the baseline -----------------------------------------------------------

template <typename Function>
Function Bind(HMODULE library, const char* name) {
  return library == nullptr ? nullptr
                            : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

HMODULE LoadFromSystemFolder(const char* name) {
  char folder[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemDirectoryA(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return nullptr;
  return ::LoadLibraryExA((std::string(folder) + "\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void Close(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// A registry string value: its size, then its bytes.
std::string QueryValue(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return "";
  std::vector<char> data(size + 1, '\0');
  ::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  return data.data();
}

std::string ReadValue(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  const std::string text = QueryValue(key, name);
  ::RegCloseKey(key);
  return text;
}

void IdentifyDrive() {
  HANDLE drive = ::CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (drive != INVALID_HANDLE_VALUE) {
    GETVERSIONINPARAMS version{};
    DWORD returned = 0;
    ::DeviceIoControl(drive, SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr);
    SENDCMDINPARAMS request{};
    request.cBufferSize = 512;
    request.irDriveRegs.bSectorCountReg = 1;
    request.irDriveRegs.bCommandReg = ID_CMD;
    unsigned char reply[sizeof(SENDCMDOUTPARAMS) + 512] = {};
    ::DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &request, sizeof request - 1, reply, sizeof reply, &returned,
                      nullptr);
  }
  Close(drive);
  HANDLE port = ::CreateFileA("\\\\.\\Scsi0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (port != INVALID_HANDLE_VALUE) {
    unsigned char buffer[sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDOUTPARAMS) + 512] = {};
    SRB_IO_CONTROL header{};
    header.HeaderLength = sizeof header;
    std::memcpy(header.Signature, "SCSIDISK", 8);
    header.Timeout = 10000;
    header.ControlCode = IOCTL_SCSI_MINIPORT_IDENTIFY;
    header.Length = sizeof(SENDCMDOUTPARAMS) + 512;
    std::memcpy(buffer, &header, sizeof header);
    DWORD returned = 0;
    ::DeviceIoControl(port, IOCTL_SCSI_MINIPORT, buffer, sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDINPARAMS) - 1, buffer,
                      sizeof buffer, &returned, nullptr);
  }
  Close(port);
}

void ReadSmbios() {
  using GetTable = UINT(WINAPI*)(DWORD, DWORD, PVOID, DWORD);
  auto getTable = Bind<GetTable>(::GetModuleHandleA("kernel32.dll"), "GetSystemFirmwareTable");
  if (getTable == nullptr) return;
  const UINT size = getTable(0x52534D42u, 0, nullptr, 0);
  std::vector<unsigned char> table(size + 4);
  getTable(0x52534D42u, 0, table.data(), static_cast<DWORD>(table.size()));
}

void DetectVirtualMachine() {
  QV::Platform::CpuRegisters regs;
  regs.eax = 0x564D5868u, regs.ecx = 10, regs.edx = 0x5658u;
  QV::Platform::BackdoorPortRead(&regs);
  std::uint32_t base = 0;
  std::uint16_t selector = 0;
  QV::Platform::StoreIdt(&base);
  QV::Platform::StoreGdt(&base);
  QV::Platform::StoreLdt(&selector);
  regs = QV::Platform::CpuRegisters();
  regs.eax = 0x564D5868u, regs.ecx = 20, regs.edx = 0x5658u;
  QV::Platform::BackdoorPortRead(&regs);
  QV::Platform::StoreTaskRegister(&selector);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\", 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    QueryValue(key, "SystemBiosVersion");
    QueryValue(key, "VideoBiosVersion");
    ::RegCloseKey(key);
  }
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (::GetProcAddress(ntdll, "wine_get_version") == nullptr) ::GetProcAddress(ntdll, "wine_nt_to_unix_file_name");
}

void ReadPermanentAddresses() {
  HMODULE iphlpapi = LoadFromSystemFolder("Iphlpapi.dll");
  using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  auto getAdaptersInfo = Bind<GetAdaptersInfoFn>(iphlpapi, "GetAdaptersInfo");
  ULONG size = 0;
  if (getAdaptersInfo != nullptr && getAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW) {
    std::vector<unsigned char> reply(size);
    auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(reply.data());
    if (getAdaptersInfo(adapter, &size) == NO_ERROR) {
      for (; adapter != nullptr; adapter = adapter->Next) {
        HANDLE device = ::CreateFileA((std::string("\\\\.\\") + adapter->AdapterName).c_str(), 0, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) continue;
        std::vector<unsigned char> answer(4096);
        DWORD oid = OID_GEN_MEDIA_IN_USE, returned = 0;
        ::DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, answer.data(), 4096, &returned,
                          nullptr);
        oid = OID_802_3_PERMANENT_ADDRESS;
        ::DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, answer.data(), 4096, &returned,
                          nullptr);
        ::CloseHandle(device);
      }
    }
  }
  if (iphlpapi != nullptr) ::FreeLibrary(iphlpapi);
}

void ReadStoredState() {
  // The network-key cache, the state files and the counter.
  ReadValue(HKEY_CURRENT_USER, "Software\\ZiReveza\\duz", "baseline");
  const std::string common = ReadValue(HKEY_LOCAL_MACHINE,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                       "Common AppData");
  for (const std::string& path : {common + "\\ZlpPlugin\\duz\\zlpmid3.zlp", common + "\\vurn\\zlpmid3.zlp"}) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char buffer[52];
      DWORD read = 0;
      ::ReadFile(file, buffer, sizeof buffer, &read, nullptr);
      ::CloseHandle(file);
    }
  }
  HKEY options = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vurn\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &options, nullptr) == ERROR_SUCCESS) {
    const std::string value = QueryValue(options, "baseline counter");
    const std::string next = std::to_string(std::atoi(value.c_str()) + 1);
    ::RegSetValueExA(options, "baseline counter", 0, REG_SZ, reinterpret_cast<const BYTE*>(next.c_str()),
                     static_cast<DWORD>(next.size() + 1));
    ::RegCloseKey(options);
  }
}

// The process list, the snapshot, the host's parent and grandparent, and
// the version resource of the browser's file.
void WalkProcesses() {
  HMODULE psapi = LoadFromSystemFolder("psapi.dll");
  using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
  using ModuleFileNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
  auto enumProcesses = Bind<EnumProcessesFn>(psapi, "EnumProcesses");
  auto moduleFileName = Bind<ModuleFileNameFn>(psapi, "GetModuleFileNameExA");
  auto imagePath = [&](DWORD pid) {
    char path[512] = {};
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process != nullptr) {
      if (moduleFileName != nullptr) moduleFileName(process, nullptr, path, sizeof path);
      ::CloseHandle(process);
    }
    return std::string(path);
  };
  if (enumProcesses != nullptr) {
    std::vector<DWORD> ids(1024);
    DWORD returned = 0;
    if (enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &returned)) {
      for (DWORD i = 0; i < returned / sizeof(DWORD); ++i) {
        if (ids[i] != 0) imagePath(ids[i]);
      }
    }
  }
  HMODULE kernel32 = LoadFromSystemFolder("kernel32.dll");
  using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
  using Process32Fn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);
  auto snapshotOf = Bind<SnapshotFn>(kernel32, "CreateToolhelp32Snapshot");
  auto first = Bind<Process32Fn>(kernel32, "Process32First");
  auto next = Bind<Process32Fn>(kernel32, "Process32Next");
  std::map<DWORD, DWORD> parents;
  if (snapshotOf != nullptr && first != nullptr && next != nullptr) {
    HANDLE snapshot = snapshotOf(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = first(snapshot, &entry); more; more = next(snapshot, &entry)) {
      parents.emplace(entry.th32ProcessID, entry.th32ParentProcessID);
    }
    Close(snapshot);
  }
  const DWORD parent = parents[::GetCurrentProcessId()];
  imagePath(parent);
  const std::string browser = imagePath(parents[parent]);

  HMODULE version = LoadFromSystemFolder("version.dll");
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  auto infoSize = Bind<SizeFn>(version, "GetFileVersionInfoSizeA");
  auto info = Bind<InfoFn>(version, "GetFileVersionInfoA");
  auto query = Bind<QueryFn>(version, "VerQueryValueA");
  if (::GetFileAttributesA(browser.c_str()) != INVALID_FILE_ATTRIBUTES && infoSize != nullptr && info != nullptr &&
      query != nullptr) {
    DWORD ignored = 0;
    const DWORD size = infoSize(browser.c_str(), &ignored);
    std::vector<unsigned char> block(size + 1);
    if (size != 0 && info(browser.c_str(), 0, size, block.data())) {
      void* value = nullptr;
      UINT length = 0;
      if (query(block.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        char name[64];
        const WORD* translation = static_cast<const WORD*>(value);
        std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0],
                      translation[1]);
        query(block.data(), name, &value, &length);
      }
    }
  }
  for (HMODULE library : {psapi, kernel32, version}) {
    if (library != nullptr) ::FreeLibrary(library);
  }
}

// Each distinct system query of one report, once.
void DistinctQueries() {
  OSVERSIONINFOEXA os{};
  os.dwOSVersionInfoSize = sizeof os;
  ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&os));
  char name[16] = {};
  DWORD size = sizeof name;
  ::GetComputerNameA(name, &size);
  DWORD serial = 0, length = 0, flags = 0;
  ::GetVolumeInformationA("C:\\", nullptr, 0, &serial, &length, &flags, nullptr, 0);
  SYSTEM_POWER_STATUS power{};
  ::GetSystemPowerStatus(&power);
  ::GetSystemMetrics(SM_REMOTESESSION);
  const std::time_t now = std::time(nullptr);
  benchmark::DoNotOptimize(std::localtime(&now));
  for (std::uint32_t leaf : {0x0u, 0x1u, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u}) {
    benchmark::DoNotOptimize(QV::Platform::CpuId(leaf));
  }
  char windows[MAX_PATH + 1] = {};
  ::GetWindowsDirectoryA(windows, sizeof windows);
  HANDLE folder = ::CreateFileA(windows, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILETIME written{};
  if (folder != INVALID_HANDLE_VALUE) ::GetFileTime(folder, nullptr, nullptr, &written);
  Close(folder);
  IdentifyDrive();
  ReadSmbios();
  DetectVirtualMachine();
  ReadPermanentAddresses();
  ReadStoredState();
  WalkProcesses();
}

// --- the benchmarks ---------------------------------------------------------

QV::Platform::ProductLibrary& Library() {
  static QV::Platform::ProductLibrary library;
  static const bool opened = [] {
    std::string error;
    const bool ok = library.Open("", &error);
    if (!ok) std::fprintf(stderr, "the library does not load: %s\n", error.c_str());
    return ok;
  }();
  (void)opened;
  return library;
}

void BM_IdentificaEstacao(benchmark::State& state) {
  auto& library = Library();
  if (library.identify == nullptr) {
    state.SkipWithError("the library does not load");
    return;
  }
  library.identify();  // first use: process-wide state
  for (auto _ : state) benchmark::DoNotOptimize(library.identify());
}
BENCHMARK(BM_IdentificaEstacao)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DistinctQueries(benchmark::State& state) {
  DistinctQueries();
  for (auto _ : state) DistinctQueries();
}
BENCHMARK(BM_DistinctQueries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median of each to show the ratio at the end.
class RatioReporter : public Bench::DisplayReporter {
 protected:
  void Observe(const Run& run) override {
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
      medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void PrintSummary() override {
    const double report = medians_["BM_IdentificaEstacao"], floor = medians_["BM_DistinctQueries"];
    if (report > 0 && floor > 0) {
      Line("IdentificaEstacao: %.2f ms, %.2f x the distinct queries of a report (%.2f ms)", report,
           report / floor, floor);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  Bench::InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
