// Loads the product DLL as a host does (LoadLibraryA + GetProcAddress), warms
// it up with a few calls of each operation, takes the process's handle count
// and private memory, makes a thousand more calls of each and checks that both
// figures came back to where they were. A host keeps the library loaded for
// its whole life, so a few bytes or one handle lost per call add up.
//
// Wine's GetProcessHandleCount answers 0, so the handles are counted by
// asking GetHandleInformation about every handle value in the table's range.
// Private memory is the committed MEM_PRIVATE regions found by VirtualQuery:
// the system's own view of the address space, which Wine keeps exactly.
// PrivateUsage of GetProcessMemoryInfo is printed beside it (Wine answers 0).
// Committed pages hide a leak that fits into the heap's free room, so the
// bytes of busy blocks in every heap (HeapWalk) are checked as well. Before
// trusting a figure the test leaks on purpose and checks that it sees it.
//
// usage: vurn_dll_leak_test [CALLS [DLL]]   (default: 1000 calls, the DLL beside it)
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using IdentifyFn = const char* (*)();
using RequestFn = const char* (*)(const char*, const char*, const char*, const char*, const char*);
using ConfirmFn = const char* (*)(const char*, const char*, const char*);

// What the calls may leave behind for good without being a leak: no handle;
// a page or two of committed memory as the heap settles, and a result buffer
// that keeps the room of the longest report so far. Over 3,000 calls the heap
// margin still catches a loss of 6 bytes a call, the committed-memory margin
// one of 22 bytes a call.
constexpr long kHandleMargin = 0;
constexpr long long kMemoryMargin = 64 * 1024;
constexpr long long kHeapMargin = 16 * 1024;

// Handle values are multiples of 4; Wine hands out the lowest free slot, so
// a process with a few hundred handles stays far below this bound.
constexpr ULONG_PTR kHandleProbeLimit = 0x20000;

struct Figures {
  long handles = 0;              // valid handles found by probing
  DWORD reportedHandles = 0;     // GetProcessHandleCount
  long long privateBytes = 0;    // committed MEM_PRIVATE regions
  long long privateUsage = 0;    // PROCESS_MEMORY_COUNTERS_EX.PrivateUsage
  long long heapBusyBytes = 0;   // busy blocks of every heap of the process
};

long CountValidHandles() {
  long count = 0;
  for (ULONG_PTR value = 4; value < kHandleProbeLimit; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

long long CommittedPrivateBytes() {
  long long total = 0;
  SYSTEM_INFO si;
  ::GetSystemInfo(&si);
  auto* p = static_cast<const char*>(si.lpMinimumApplicationAddress);
  const auto* end = static_cast<const char*>(si.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION mbi;
  while (p < end && ::VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi) {
    if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += static_cast<long long>(mbi.RegionSize);
    const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
    if (next <= p) break;
    p = next;
  }
  return total;
}

long long HeapBusyBytes() {
  std::vector<HANDLE> heaps(64);
  DWORD n = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) {
    heaps.resize(n);
    n = ::GetProcessHeaps(n, heaps.data());
  }
  long long total = 0;
  for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
    if (!::HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (::HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  return total;
}

Figures Measure() {
  Figures f;
  f.handles = CountValidHandles();
  ::GetProcessHandleCount(::GetCurrentProcess(), &f.reportedHandles);
  f.privateBytes = CommittedPrivateBytes();
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
    f.privateUsage = static_cast<long long>(pmc.PrivateUsage);
  }
  f.heapBusyBytes = HeapBusyBytes();
  return f;
}

void Print(const char* label, const Figures& f) {
  std::printf("%-20s handles %ld (GetProcessHandleCount %lu), private memory %lld bytes (PrivateUsage %lld),"
              " heap blocks in use %lld bytes\n",
              label, f.handles, static_cast<unsigned long>(f.reportedHandles), f.privateBytes, f.privateUsage,
              f.heapBusyBytes);
}

std::string LibraryBesideThisProgram() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  const std::size_t slash = dir.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + "vurnmsb_library.dll";
}

struct Library {
  IdentifyFn identify = nullptr;
  RequestFn request = nullptr;
  ConfirmFn confirm = nullptr;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Calls each operation n times; false (with a message) when one answers
// with nothing. The times of the three operations are added to seconds[].
bool Calls(const Library& lib, int n, double seconds[3]) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    const char* a = lib.identify();
    auto t1 = Clock::now();
    const char* b = lib.request("1234", "5", "", "678", "9");
    auto t2 = Clock::now();
    const char* c = lib.confirm("12345", "678", "9");
    auto t3 = Clock::now();
    seconds[0] += Seconds(t1 - t0);
    seconds[1] += Seconds(t2 - t1);
    seconds[2] += Seconds(t3 - t2);
    if (a == nullptr || *a == '\0' || b == nullptr || *b == '\0' || c == nullptr || *c == '\0') {
      std::printf("FAIL: call %d gave an empty report (identify %d, request %d, confirm %d)\n", i,
                  a != nullptr && *a != '\0', b != nullptr && *b != '\0', c != nullptr && *c != '\0');
      return false;
    }
  }
  return true;
}

// Leaks handles and small heap blocks on purpose, as a library losing a
// little per call would, and checks that both figures see it; then frees it.
bool FiguresSeeALeak() {
  const Figures before = Measure();
  constexpr int kHandles = 8;
  constexpr int kBlocks = 3000;
  constexpr std::size_t kBlockSize = 64;
  std::vector<HANDLE> events;
  std::vector<void*> blocks;
  for (int i = 0; i < kHandles; ++i) events.push_back(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(kBlockSize));
  const Figures leaked = Measure();
  for (HANDLE h : events) ::CloseHandle(h);
  for (void* b : blocks) std::free(b);

  Print("before planted leak", before);
  Print("with planted leak", leaked);
  bool ok = true;
  if (leaked.handles - before.handles != kHandles) {
    std::printf("FAIL: %d planted handles counted as %ld\n", kHandles, leaked.handles - before.handles);
    ok = false;
  }
  const long long planted = static_cast<long long>(kBlocks) * kBlockSize;
  if (leaked.privateBytes - before.privateBytes < planted / 2) {
    std::printf("FAIL: %lld planted bytes raised private memory by only %lld\n", planted,
                leaked.privateBytes - before.privateBytes);
    ok = false;
  }
  if (leaked.heapBusyBytes - before.heapBusyBytes < planted) {
    std::printf("FAIL: %lld planted bytes raised the heap's busy bytes by only %lld\n", planted,
                leaked.heapBusyBytes - before.heapBusyBytes);
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string path = argc > 2 ? argv[2] : LibraryBesideThisProgram();
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) {
    std::printf("FAIL: cannot load %s (error %lu)\n", path.c_str(), ::GetLastError());
    return 1;
  }
  Library lib;
  lib.identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  lib.request = reinterpret_cast<RequestFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaSolicitacao")));
  lib.confirm = reinterpret_cast<ConfirmFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaConfirmacao")));
  if (lib.identify == nullptr || lib.request == nullptr || lib.confirm == nullptr) {
    std::printf("FAIL: %s lacks one of its plain exports\n", path.c_str());
    return 1;
  }

  double warmSeconds[3] = {};
  if (!Calls(lib, 10, warmSeconds)) return 1;
  const Figures before = Measure();

  double seconds[3] = {};
  const auto start = std::chrono::steady_clock::now();
  if (!Calls(lib, calls, seconds)) return 1;
  const double total = Seconds(std::chrono::steady_clock::now() - start);
  const Figures after = Measure();

  std::printf("%d calls of each operation after 10 of each: %.1f s in all\n", calls, total);
  std::printf("time per call: IdentificaEstacao %.2f ms, PegaSolicitacao %.2f ms, PegaConfirmacao %.2f ms\n",
              1000 * seconds[0] / calls, 1000 * seconds[1] / calls, 1000 * seconds[2] / calls);
  Print("before", before);
  Print("after", after);
  std::printf("margins: handles +%ld, private memory +%lld bytes, heap blocks in use +%lld bytes\n", kHandleMargin,
              kMemoryMargin, kHeapMargin);

  bool ok = FiguresSeeALeak();
  if (after.handles - before.handles > kHandleMargin) {
    std::printf("FAIL: %ld handles more after %d calls of each operation\n", after.handles - before.handles, calls);
    ok = false;
  }
  if (after.privateBytes - before.privateBytes > kMemoryMargin) {
    std::printf("FAIL: private memory grew by %lld bytes over %d calls of each operation\n",
                after.privateBytes - before.privateBytes, calls);
    ok = false;
  }
  if (after.heapBusyBytes - before.heapBusyBytes > kHeapMargin) {
    std::printf("FAIL: the heap's blocks in use grew by %lld bytes over %d calls of each operation\n",
                after.heapBusyBytes - before.heapBusyBytes, calls);
    ok = false;
  }
  ::FreeLibrary(module);
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
