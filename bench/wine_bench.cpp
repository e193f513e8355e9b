// The benchmark of each DLL, run on demand under Wine, on one core together
// with a Wine server of its own (a server already running keeps the cores
// it was started on, and so do the prefix's services):
//   export WINEPREFIX=$PWD/build/wineprefix; wineserver -k
//   taskset -c 0 scripts/wine-run build/win32/bin/vurn_wine_bench.exe
//   taskset -c 0 scripts/wine-run build/win64/bin/vurn_wine_bench.exe
// Each system query is a round trip to the Wine server; on a virtual machine
// whose processors sleep, waking the server on another one costs more than
// the query itself and swings with the machine's load.
//
// IdentificaEstacao of the product DLL, loaded as a host loads it, beside
// the baseline: a program that makes each distinct system query of one
// report once, the same calls with the same arguments, and nothing else (no
// cipher, no text). Their ratio, printed at the end, is what the library adds
// to what the station has to be asked. The repetitions of the two take
// turns, so that a change in the machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "display_reporter.h"
#include "interleaved.h"
#include "platform/tools/product_library.h"
#include "platform/registry_view.h"
#include "platform/win32.h"
#include "platform/x86.h"

namespace {

// --- the baseline -----------------------------------------------------------

template <typename Function>
Function Bind(HMODULE library, const char* name) {
  return library == nullptr ? nullptr
                            : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

// The folder the library loads system libraries from: a 32-bit process on
// 64-bit Windows takes the WoW64 folder.
bool IsWow64() {
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow64 = Bind<IsWow64Fn>(::GetModuleHandleA("kernel32.dll"), "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64 != nullptr && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

std::string SystemFolder(bool wow64) {
  char folder[MAX_PATH + 1] = {};
  UINT n = 0;
  if (wow64) {
    using FolderFn = UINT(WINAPI*)(LPSTR, UINT);
    auto wow64Folder = Bind<FolderFn>(::GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA");
    if (wow64Folder != nullptr) n = wow64Folder(folder, sizeof folder);
  } else {
    n = ::GetSystemDirectoryA(folder, sizeof folder);
  }
  return n == 0 || n >= sizeof folder ? std::string() : std::string(folder, n);
}

HMODULE LoadFromSystemFolder(const std::string& folder, const char* name) {
  if (folder.empty()) return nullptr;
  return ::LoadLibraryExA((folder + "\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
  if (::RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | Vurn::Platform::kRegistryView, &key) != ERROR_SUCCESS) return "";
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
    // Both SMART ways read the drive only once the version question is
    // answered (Wine refuses it, so there the drive is asked nothing more).
    if (::DeviceIoControl(drive, SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr)) {
      SENDCMDINPARAMS request{};
      request.cBufferSize = 512;
      request.irDriveRegs.bSectorCountReg = 1;
      request.irDriveRegs.bCommandReg = ID_CMD;
      unsigned char reply[sizeof(SENDCMDOUTPARAMS) + 512] = {};
      ::DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &request, sizeof request - 1, reply, sizeof reply, &returned,
                        nullptr);
    }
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

// The backdoor (the fault guard asks the shadow-stack policy first), and the
// descriptor tables only where the library reads them: on 32-bit Windows.
void DetectVirtualMachine(bool sixtyFourBitWindows) {
  Vurn::Platform::CpuRegisters regs;
  regs.eax = 0x564D5868u, regs.ecx = 10, regs.edx = 0x5658u;
  Vurn::Platform::BackdoorPortRead(&regs);
  std::uint32_t base = 0;
  std::uint16_t selector = 0;
  if (!sixtyFourBitWindows) {
    Vurn::Platform::StoreIdt(&base);
    Vurn::Platform::StoreGdt(&base);
    Vurn::Platform::StoreLdt(&selector);
  }
  regs = Vurn::Platform::CpuRegisters();
  regs.eax = 0x564D5868u, regs.ecx = 20, regs.edx = 0x5658u;
  Vurn::Platform::BackdoorPortRead(&regs);
  if (!sixtyFourBitWindows) Vurn::Platform::StoreTaskRegister(&selector);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\", 0,
                      KEY_QUERY_VALUE | Vurn::Platform::kRegistryView, &key) == ERROR_SUCCESS) {
    QueryValue(key, "SystemBiosVersion");
    QueryValue(key, "VideoBiosVersion");
    ::RegCloseKey(key);
  }
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  if (::GetProcAddress(ntdll, "wine_get_version") == nullptr) ::GetProcAddress(ntdll, "wine_nt_to_unix_file_name");
}

void ReadPermanentAddresses(const std::string& folder) {
  HMODULE iphlpapi = LoadFromSystemFolder(folder, "Iphlpapi.dll");
  using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  auto getAdaptersInfo = Bind<GetAdaptersInfoFn>(iphlpapi, "GetAdaptersInfo");
  // One question with room for a few dozen adapters, as the library asks.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> reply(size);
  auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(reply.data());
  if (getAdaptersInfo != nullptr) {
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

// The station number of the state files: kept for the process once one is
// read, so a report after that asks nothing; while neither file is there (a
// fresh prefix) every report looks for both again, in the folder the
// registry names.
void ReadStateFiles() {
  static bool found = false;
  if (found) return;
  const std::string common =
      ReadValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                "Common AppData");
  for (const char* file : {"\\ZlpPlugin\\duz\\zlpmid3.zlp", "\\vurn\\zlpmid3.zlp"}) {
    HANDLE state = ::CreateFileA((common + file).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    char number[52] = {};
    DWORD read = 0;
    if (state != INVALID_HANDLE_VALUE) ::ReadFile(state, number, sizeof number, &read, nullptr);
    Close(state);
    if (read > 0) {
      found = true;
      return;
    }
  }
}

// The network-key cache and the counter.
void ReadStoredState() {
  ReadStateFiles();
  ReadValue(HKEY_CURRENT_USER, "Software\\ZiReveza\\duz", "baseline");
  HKEY options = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vurn\\", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE | Vurn::Platform::kRegistryView, nullptr, &options, nullptr) == ERROR_SUCCESS) {
    const std::string value = QueryValue(options, "baseline counter");
    const std::string next = std::to_string(std::atoi(value.c_str()) + 1);
    ::RegSetValueExA(options, "baseline counter", 0, REG_SZ, reinterpret_cast<const BYTE*>(next.c_str()),
                     static_cast<DWORD>(next.size() + 1));
    ::RegCloseKey(options);
  }
}

// The browser walk as the library makes it: from the host's own process up
// the snapshot's parents, at most two steps, while the program is no known
// browser; each image path from Vista on with the limited query (the XP way,
// psapi's module list, where the release lacks it); then the version
// resource of the program found.
bool KnownBrowser(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* browser : {"iexplore", "firefox", "firefox-bin", "navigator", "netscape-bin", "opera", "chrome",
                              "safari"}) {
    if (name == browser) return true;
  }
  return false;
}

void WalkProcesses(const std::string& folder) {
  HMODULE kernel32 = LoadFromSystemFolder(folder, "kernel32.dll");
  using FullNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
  auto fullName = Bind<FullNameFn>(kernel32, "QueryFullProcessImageNameA");
  HMODULE psapi = fullName == nullptr ? LoadFromSystemFolder(folder, "psapi.dll") : nullptr;
  using ModuleFileNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
  auto moduleFileName = Bind<ModuleFileNameFn>(psapi, "GetModuleFileNameExA");
  auto imagePath = [&](DWORD pid) {
    char path[260] = {};
    if (pid == 0) return std::string();
    HANDLE process = ::OpenProcess(fullName != nullptr ? 0x1000u : PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                                   FALSE, pid);
    if (process != nullptr) {
      DWORD size = sizeof path;
      if (fullName != nullptr) {
        fullName(process, 0, path, &size);
      } else if (moduleFileName != nullptr) {
        moduleFileName(process, nullptr, path, sizeof path);
      }
      ::CloseHandle(process);
    }
    return std::string(path);
  };
  char host[MAX_PATH + 1] = {};
  ::GetModuleFileNameA(nullptr, host, MAX_PATH);
  using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
  using Process32Fn = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32);
  auto snapshotOf = Bind<SnapshotFn>(kernel32, "CreateToolhelp32Snapshot");
  auto first = Bind<Process32Fn>(kernel32, "Process32First");
  auto next = Bind<Process32Fn>(kernel32, "Process32Next");
  std::map<DWORD, DWORD> parents;
  std::string browser = host;
  DWORD id = ::GetCurrentProcessId();
  for (int step = 0; step < 2 && !browser.empty() && !KnownBrowser(browser); ++step) {
    if (step == 0 && snapshotOf != nullptr && first != nullptr && next != nullptr) {
      HANDLE snapshot = snapshotOf(TH32CS_SNAPPROCESS, 0);
      PROCESSENTRY32 entry{};
      entry.dwSize = sizeof entry;
      for (BOOL more = first(snapshot, &entry); more; more = next(snapshot, &entry)) {
        parents.emplace(entry.th32ProcessID, entry.th32ParentProcessID);
      }
      Close(snapshot);
    }
    id = parents[id];
    browser = imagePath(id);
  }

  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  HMODULE version = nullptr;
  if (::GetFileAttributesA(browser.c_str()) != INVALID_FILE_ATTRIBUTES) {
    version = LoadFromSystemFolder(folder, "version.dll");
    auto infoSize = Bind<SizeFn>(version, "GetFileVersionInfoSizeA");
    auto info = Bind<InfoFn>(version, "GetFileVersionInfoA");
    auto query = Bind<QueryFn>(version, "VerQueryValueA");
    DWORD ignored = 0;
    const DWORD size = infoSize != nullptr ? infoSize(browser.c_str(), &ignored) : 0;
    std::vector<unsigned char> block(size + 1);
    if (size != 0 && info != nullptr && query != nullptr && info(browser.c_str(), 0, size, block.data())) {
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

// Each distinct system query of a report, once: of a report after the
// first, as a host makes them, so not what the library reads once per
// process (the Windows folder's path, the MAC lists' services beyond the
// adapter query, a station number once read). The remote-session metric is
// not asked under Wine, which the library detects as a virtual machine.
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
  const std::time_t now = std::time(nullptr);
  benchmark::DoNotOptimize(std::localtime(&now));
  for (std::uint32_t leaf : {0x0u, 0x1u, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u}) {
    benchmark::DoNotOptimize(Vurn::Platform::CpuId(leaf));
  }
  static const std::string windows = [] {
    char folder[MAX_PATH + 1] = {};
    ::GetWindowsDirectoryA(folder, sizeof folder);
    return std::string(folder);
  }();
  HANDLE folder = ::CreateFileA(windows.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILETIME written{};
  if (folder != INVALID_HANDLE_VALUE) ::GetFileTime(folder, nullptr, nullptr, &written);
  Close(folder);
  const bool wow64 = IsWow64();
  const std::string libraries = SystemFolder(wow64);
  IdentifyDrive();
  ReadSmbios();
  DetectVirtualMachine(sizeof(void*) == 8 || wow64);
  ReadPermanentAddresses(libraries);
  ReadStoredState();
  WalkProcesses(libraries);
}

// --- the benchmarks ---------------------------------------------------------

constexpr int kPairedRepetitions = 30;

Vurn::Platform::ProductLibrary& Library() {
  static Vurn::Platform::ProductLibrary library;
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
BENCHMARK(BM_IdentificaEstacao)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_DistinctQueries(benchmark::State& state) {
  DistinctQueries();
  for (auto _ : state) DistinctQueries();
}
BENCHMARK(BM_DistinctQueries)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The quartiles of a measure over the repetitions (linear between ranks).
double Quantile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = fraction * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(rank);
  const std::size_t above = below + 1 < values.size() ? below + 1 : below;
  return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
}
double LowerQuartile(const std::vector<double>& values) { return Quantile(values, 0.25); }
double UpperQuartile(const std::vector<double>& values) { return Quantile(values, 0.75); }

// A call of the library and one of the baseline in each iteration, in turns
// (the one that went first goes second the next time), each timed on its
// own: the ratio of one repetition's two sums. A change in the machine's load
// then falls on both within milliseconds, where the two benchmarks above
// meet it only between repetitions; the spread of these ratios over the
// repetitions is the measurement's own.
void BM_CallBesideQueries(benchmark::State& state) {
  auto& library = Library();
  if (library.identify == nullptr) {
    state.SkipWithError("the library does not load");
    return;
  }
  library.identify();
  DistinctQueries();
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  long long libraryTicks = 0, queryTicks = 0;
  bool libraryFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool libraryTurn = (turn == 0) == libraryFirst;
      LARGE_INTEGER start{}, end{};
      ::QueryPerformanceCounter(&start);
      if (libraryTurn) {
        benchmark::DoNotOptimize(library.identify());
      } else {
        DistinctQueries();
      }
      ::QueryPerformanceCounter(&end);
      (libraryTurn ? libraryTicks : queryTicks) += end.QuadPart - start.QuadPart;
    }
    libraryFirst = !libraryFirst;
  }
  if (queryTicks <= 0 || state.iterations() == 0) return;
  const double perCall = 1000.0 / static_cast<double>(frequency.QuadPart) / static_cast<double>(state.iterations());
  state.counters["ratio"] = static_cast<double>(libraryTicks) / static_cast<double>(queryTicks);
  state.counters["library_ms"] = static_cast<double>(libraryTicks) * perCall;
  state.counters["queries_ms"] = static_cast<double>(queryTicks) * perCall;
}
BENCHMARK(BM_CallBesideQueries)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kPairedRepetitions)
    ->ComputeStatistics("q1", LowerQuartile)
    ->ComputeStatistics("q3", UpperQuartile)
    ->ReportAggregatesOnly(true);

// Keeps the median of each to show the ratio at the end.
class RatioReporter : public Bench::DisplayReporter {
 protected:
  void Observe(const Run& run) override {
    if (run.run_type != Run::RT_Aggregate) return;
    if (run.run_name.function_name == "BM_CallBesideQueries") {
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) pairedRatio_[run.aggregate_name] = ratio->second.value;
      return;
    }
    if (run.aggregate_name == "median") {
      medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      cpuMedians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }
  void PrintSummary() override {
    const double report = medians_["BM_IdentificaEstacao"], floor = medians_["BM_DistinctQueries"];
    if (report > 0 && floor > 0) {
      Line("IdentificaEstacao: %.2f ms, %.2f x the distinct queries of a report (%.2f ms)", report,
           report / floor, floor);
      // The process's own processor time leaves out the server's share of
      // each query (Wine's wineserver), and with it much of the noise of a
      // loaded machine.
      const double reportCpu = cpuMedians_["BM_IdentificaEstacao"], floorCpu = cpuMedians_["BM_DistinctQueries"];
      if (reportCpu > 0 && floorCpu > 0) {
        Line("processor time in this process: %.2f ms, %.2f x the distinct queries' %.2f ms", reportCpu,
             reportCpu / floorCpu, floorCpu);
      }
    }
    if (pairedRatio_.count("median") != 0) {
      Line("each call beside the queries' in turns: %.3f x (median of %d repetitions; quartiles %.3f to %.3f)",
           pairedRatio_["median"], kPairedRepetitions, pairedRatio_["q1"], pairedRatio_["q3"]);
    }
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> cpuMedians_;
  std::map<std::string, double> pairedRatio_;  // by statistic: median, q1, q3
};

}  // namespace

int main(int argc, char** argv) {
  Bench::InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
