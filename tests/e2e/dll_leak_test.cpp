// Loads the product DLL as a host does (LoadLibraryA + GetProcAddress), warms
// it up with a few calls of each operation, takes the process's handle count
// and private memory, makes a thousand more calls of each and checks that both
// figures came back to where they were. A host keeps the library loaded for
// its whole life, so a few bytes or one handle lost per call add up.
//
// Wine's GetProcessHandleCount answers 0, so the handles are counted by
// asking GetHandleInformation about handle values: up to the first long run
// of free values, once the test has seen that this finds exactly what asking
// about every value in the table's range finds; where it does not, every
// count asks the whole range. (The whole range is some 32,000 round trips to
// Wine's server, which every program of a test run shares: each count took
// 0.4 to 2.6 s here as the machine's load varied, and the test counts a dozen
// times.)
// Private memory is the committed MEM_PRIVATE regions found by VirtualQuery:
// the system's own view of the address space, which Wine keeps exactly.
// PrivateUsage of GetProcessMemoryInfo is printed beside it (Wine answers 0).
// Committed pages hide a leak that fits into the heap's free room, so the
// bytes of busy blocks in every heap (HeapWalk) are checked as well. Before
// trusting a figure the test leaks on purpose and checks that it sees it.
//
// The same figures must stay level over a hundred loads of the library in one
// process, each with a call of each operation, and each unload must take the
// library out of the process.
//
// And over many loads in each of which eight threads call at once, so that
// seven wait on the library's lock: the thread runtime gives a lock its
// kernel event the first time a thread waits on it, and a lock that is
// never destroyed keeps that event (and its memory) after the unload.
//
// Its cost is that of the reports it makes: 3,030 for the calls, 309 for the
// loads and 504 for the contended loads, each some hundred system calls, so
// under Wine it follows the machine's load. The three parts can run as
// processes of their own, side by side.
//
// usage: vurn_dll_leak_test [CALLS [DLL [ROUNDS [PART]]]]
//   (default: 1000 calls, the DLL beside it, 60 contended loads, all of
//   PART: calls, reloads, contended)
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  long handles = 0;              // the process's handles (HandleValues)
  DWORD reportedHandles = 0;     // GetProcessHandleCount
  long long privateBytes = 0;    // committed MEM_PRIVATE regions
  long long privateUsage = 0;    // PROCESS_MEMORY_COUNTERS_EX.PrivateUsage
  long long heapBusyBytes = 0;   // busy blocks of every heap of the process
  long tlsIndexesFree = 0;       // TlsAlloc answers before it runs out
};

// The valid handle values below the probe limit, asked one by one: some
// 32,000 questions, each a round trip to Wine's server, which every program
// of the test run shares (0.4 to 2.6 s here, as the machine's load varied).
std::vector<ULONG_PTR> ProbedHandleValues() {
  std::vector<ULONG_PTR> values;
  for (ULONG_PTR value = 4; value < kHandleProbeLimit; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) values.push_back(value);
  }
  return values;
}

// The system hands out the lowest free handle value, so a handle made since
// the last count lies below the first long run of free values: the count
// stops there, after a few hundred questions. (The system's own handle list,
// one question, is not used: asked while other programs run, it ended Wine
// 8's server, and every program of the test run with it.)
constexpr ULONG_PTR kFreeRunEnd = 1024;

std::vector<ULONG_PTR> DenseHandleValues() {
  std::vector<ULONG_PTR> values;
  ULONG_PTR freeRun = 0;
  for (ULONG_PTR value = 4; value < kHandleProbeLimit && freeRun < kFreeRunEnd; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      values.push_back(value);
      freeRun = 0;
    } else {
      ++freeRun;
    }
  }
  return values;
}

// Which way HandleValues counts: up to the first long free run once that has
// been seen to find what the whole probe finds (SameHandlesBothWays).
bool g_denseCount = false;

std::vector<ULONG_PTR> HandleValues() { return g_denseCount ? DenseHandleValues() : ProbedHandleValues(); }

// The short count is used only where it finds exactly the handles of the
// whole probe, before and after a few planted ones; else every count probes
// the whole range.
bool SameHandlesBothWays() {
  std::vector<HANDLE> planted;
  bool same = DenseHandleValues() == ProbedHandleValues();
  for (int i = 0; i < 3; ++i) planted.push_back(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  same = same && DenseHandleValues() == ProbedHandleValues();
  for (HANDLE h : planted) ::CloseHandle(h);
  if (!same) {
    std::printf("FAIL: the count up to the first long run of free handle values differs from the whole probe\n");
    return false;
  }
  g_denseCount = true;
  std::printf("handles are counted up to the first run of %lu free values (it finds what the whole probe finds)\n",
              static_cast<unsigned long>(kFreeRunEnd));
  return true;
}

// The object type of each handle in after but not in before ("Event",
// "Thread", ...), as the native API names it: which runtime lost it.
void PrintNewHandleTypes(const std::vector<ULONG_PTR>& before, const std::vector<ULONG_PTR>& after) {
  typedef LONG(WINAPI * QueryObjectFn)(HANDLE, int, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryObjectFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
  for (ULONG_PTR value : after) {
    bool known = false;
    for (ULONG_PTR old : before) known = known || old == value;
    if (known) continue;
    // ObjectTypeInformation starts with the type's name as a UNICODE_STRING.
    alignas(8) unsigned char info[1024] = {};
    ULONG length = 0;
    std::string name = "?";
    if (query != nullptr && query(reinterpret_cast<HANDLE>(value), 2, info, sizeof info, &length) >= 0) {
      USHORT bytes = 0;
      std::memcpy(&bytes, info, sizeof bytes);
      const wchar_t* text = nullptr;
      std::memcpy(&text, info + sizeof(void*), sizeof text);
      name.clear();
      for (USHORT i = 0; text != nullptr && i < bytes / 2; ++i) name += static_cast<char>(text[i]);
    }
    std::printf("  new handle %04lX: %s\n", static_cast<unsigned long>(value), name.c_str());
  }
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

// A process has 1088 thread-local storage indexes; one lost per load would
// end a host after a thousand loads.
long FreeTlsIndexes() {
  std::vector<DWORD> taken;
  for (DWORD index = ::TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = ::TlsAlloc()) taken.push_back(index);
  for (DWORD index : taken) ::TlsFree(index);
  return static_cast<long>(taken.size());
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
  f.handles = static_cast<long>(HandleValues().size());
  ::GetProcessHandleCount(::GetCurrentProcess(), &f.reportedHandles);
  f.privateBytes = CommittedPrivateBytes();
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
    f.privateUsage = static_cast<long long>(pmc.PrivateUsage);
  }
  f.heapBusyBytes = HeapBusyBytes();
  f.tlsIndexesFree = FreeTlsIndexes();
  return f;
}

void Print(const char* label, const Figures& f) {
  std::printf("%-20s handles %ld (GetProcessHandleCount %lu), private memory %lld bytes (PrivateUsage %lld),"
              " heap blocks in use %lld bytes, TLS indexes free %ld\n",
              label, f.handles, static_cast<unsigned long>(f.reportedHandles), f.privateBytes, f.privateUsage,
              f.heapBusyBytes, f.tlsIndexesFree);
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
  const DWORD index = ::TlsAlloc();
  const Figures leaked = Measure();
  for (HANDLE h : events) ::CloseHandle(h);
  for (void* b : blocks) std::free(b);
  ::TlsFree(index);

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
  if (before.tlsIndexesFree - leaked.tlsIndexesFree != 1) {
    std::printf("FAIL: a planted TLS index counted as %ld\n", before.tlsIndexesFree - leaked.tlsIndexesFree);
    ok = false;
  }
  return ok;
}

// A host that loads the library for each piece of work: load, call each
// operation once, unload, over and over. Each unload must take the library
// out of the process. Handles and TLS indexes must stay level. The C++ and
// thread runtimes linked into the library keep a few hundred bytes of their
// own bookkeeping for each load, which the library cannot reach; so the same
// loads are made without calls first, and the calls may add nothing to what
// those leave.
bool Reload(const std::string& path, bool call) {
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) {
    std::printf("FAIL: cannot load %s again (error %lu)\n", path.c_str(), ::GetLastError());
    return false;
  }
  bool ok = true;
  if (call) {
    Library lib;
    lib.identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
    lib.request = reinterpret_cast<RequestFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaSolicitacao")));
    lib.confirm = reinterpret_cast<ConfirmFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaConfirmacao")));
    double seconds[3] = {};
    ok = lib.identify != nullptr && lib.request != nullptr && lib.confirm != nullptr && Calls(lib, 1, seconds);
  }
  ::FreeLibrary(module);
  if (::GetModuleHandleA(path.c_str()) != nullptr) {
    std::printf("FAIL: the library is still mapped after its last FreeLibrary\n");
    return false;
  }
  return ok;
}

// What the runtimes may keep of one load, mostly pointers: about 250 bytes
// a load were seen in the 32-bit library, 530 in the 64-bit one.
constexpr long long kRuntimeBytesPerLoad = 128 * sizeof(void*);
// What the calls of 100 loads may add to that: less than the smallest
// result buffer a thread keeps.
constexpr long long kCallsMargin = 4 * 1024;

bool ReloadsStayLevel(const std::string& path, int loads) {
  // The first loads leave what the system keeps for good (its own libraries'
  // state), not the library's.
  for (int i = 0; i < 3; ++i) {
    if (!Reload(path, true)) return false;
  }
  Figures at[3];
  at[0] = Measure();
  for (int run = 0; run < 2; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i) {
      if (!Reload(path, run == 1)) return false;
    }
    at[run + 1] = Measure();
    std::printf("%d loads %s: %.1f s in all\n", loads, run == 1 ? "with one call of each operation" : "without calls",
                Seconds(std::chrono::steady_clock::now() - start));
  }
  Print("before the loads", at[0]);
  Print("after loads alone", at[1]);
  Print("after loads, calls", at[2]);
  bool ok = true;
  for (int run = 0; run < 2; ++run) {
    const Figures& b = at[run];
    const Figures& a = at[run + 1];
    const char* what = run == 1 ? "loads with calls" : "loads without calls";
    if (a.handles != b.handles) {
      std::printf("FAIL: %ld handles more after %d %s\n", a.handles - b.handles, loads, what);
      ok = false;
    }
    if (a.tlsIndexesFree != b.tlsIndexesFree) {
      std::printf("FAIL: %ld TLS indexes fewer after %d %s\n", b.tlsIndexesFree - a.tlsIndexesFree, loads, what);
      ok = false;
    }
  }
  const long long runtime = at[1].heapBusyBytes - at[0].heapBusyBytes;
  const long long calls = at[2].heapBusyBytes - at[1].heapBusyBytes;
  std::printf("heap blocks in use: +%lld bytes over the loads alone, +%lld over the loads with calls\n", runtime,
              calls);
  if (runtime > kRuntimeBytesPerLoad * loads) {
    std::printf("FAIL: the loads alone kept %lld bytes, more than %lld a load\n", runtime, kRuntimeBytesPerLoad);
    ok = false;
  }
  if (calls - runtime > kCallsMargin) {
    std::printf("FAIL: the loads with calls kept %lld bytes more than the loads alone\n", calls - runtime);
    ok = false;
  }
  const long long committed = at[2].privateBytes - at[0].privateBytes;
  if (committed > kMemoryMargin + 2 * kRuntimeBytesPerLoad * loads) {
    std::printf("FAIL: private memory grew by %lld bytes over %d loads of each kind\n", committed, loads);
    ok = false;
  }
  return ok;
}

constexpr int kContendingThreads = 8;

struct ContendedCall {
  IdentifyFn identify = nullptr;
  HANDLE start = nullptr;
  bool answered = false;
};

DWORD WINAPI CallWhenReleased(LPVOID parameter) {
  auto* call = static_cast<ContendedCall*>(parameter);
  ::WaitForSingleObject(call->start, INFINITE);
  const char* report = call->identify();
  call->answered = report != nullptr && *report != '\0';
  return 0;
}

// One load in which eight threads, released together, call at once; they
// have all ended when the library is unloaded.
bool ContendedReload(const std::string& path) {
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) {
    std::printf("FAIL: cannot load %s again (error %lu)\n", path.c_str(), ::GetLastError());
    return false;
  }
  const auto identify =
      reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  HANDLE start = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ContendedCall calls[kContendingThreads];
  HANDLE threads[kContendingThreads] = {};
  int started = 0;
  for (int i = 0; identify != nullptr && start != nullptr && i < kContendingThreads; ++i) {
    calls[i].identify = identify;
    calls[i].start = start;
    threads[i] = ::CreateThread(nullptr, 0, &CallWhenReleased, &calls[i], 0, nullptr);
    if (threads[i] == nullptr) break;
    ++started;
  }
  if (start != nullptr) ::SetEvent(start);
  if (started > 0) ::WaitForMultipleObjects(static_cast<DWORD>(started), threads, TRUE, INFINITE);
  bool ok = started == kContendingThreads;
  for (int i = 0; i < started; ++i) {
    ok = ok && calls[i].answered;
    ::CloseHandle(threads[i]);
  }
  if (start != nullptr) ::CloseHandle(start);
  ::FreeLibrary(module);
  if (!ok) std::printf("FAIL: %d of %d contending threads started, not all had a report\n", started, kContendingThreads);
  if (::GetModuleHandleA(path.c_str()) != nullptr) {
    std::printf("FAIL: the library is still mapped after its last FreeLibrary\n");
    return false;
  }
  return ok;
}

// Contended loads against as many loads alone: handles and TLS indexes
// level, and the heap no fuller than the loads alone leave it (the
// runtimes' own bookkeeping) but for a margin. A lock's event lost per
// contended load shows as handles, its memory as heap.
bool ContendedReloadsStayLevel(const std::string& path, int rounds) {
  for (int i = 0; i < 3; ++i) {
    if (!ContendedReload(path)) return false;
  }
  Figures at[3];
  at[0] = Measure();
  const std::vector<ULONG_PTR> handlesBefore = HandleValues();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (!Reload(path, false)) return false;
  }
  at[1] = Measure();
  for (int i = 0; i < rounds; ++i) {
    if (!ContendedReload(path)) return false;
  }
  at[2] = Measure();
  std::printf("%d loads alone and %d with %d threads calling at once: %.1f s in all\n", rounds, rounds,
              kContendingThreads, Seconds(std::chrono::steady_clock::now() - start));
  Print("before the loads", at[0]);
  Print("after loads alone", at[1]);
  Print("after contended", at[2]);
  bool ok = true;
  if (at[2].handles != at[1].handles || at[1].handles != at[0].handles) {
    std::printf("FAIL: handles %ld, %ld after %d loads alone, %ld after %d contended loads\n", at[0].handles,
                at[1].handles, rounds, at[2].handles, rounds);
    PrintNewHandleTypes(handlesBefore, HandleValues());
    ok = false;
  }
  if (at[2].tlsIndexesFree != at[0].tlsIndexesFree) {
    std::printf("FAIL: %ld TLS indexes fewer after the contended loads\n", at[0].tlsIndexesFree - at[2].tlsIndexesFree);
    ok = false;
  }
  const long long runtime = at[1].heapBusyBytes - at[0].heapBusyBytes;
  const long long contended = at[2].heapBusyBytes - at[1].heapBusyBytes;
  std::printf("heap blocks in use: +%lld bytes over the loads alone, +%lld over the contended loads\n", runtime,
              contended);
  if (contended - runtime > kCallsMargin) {
    std::printf("FAIL: the contended loads kept %lld bytes more than the loads alone\n", contended - runtime);
    ok = false;
  }
  const long long committed = at[2].privateBytes - at[0].privateBytes;
  if (committed > kMemoryMargin + 2 * kRuntimeBytesPerLoad * rounds) {
    std::printf("FAIL: private memory grew by %lld bytes over %d loads of each kind\n", committed, rounds);
    ok = false;
  }
  return ok;
}

// A thousand calls of each operation in one load: handles and memory level.
bool CallsStayLevel(const std::string& path, int calls) {
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) {
    std::printf("FAIL: cannot load %s (error %lu)\n", path.c_str(), ::GetLastError());
    return false;
  }
  Library lib;
  lib.identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  lib.request = reinterpret_cast<RequestFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaSolicitacao")));
  lib.confirm = reinterpret_cast<ConfirmFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaConfirmacao")));
  if (lib.identify == nullptr || lib.request == nullptr || lib.confirm == nullptr) {
    std::printf("FAIL: %s lacks one of its plain exports\n", path.c_str());
    return false;
  }

  double warmSeconds[3] = {};
  if (!Calls(lib, 10, warmSeconds)) return false;
  const Figures before = Measure();

  double seconds[3] = {};
  const auto start = std::chrono::steady_clock::now();
  if (!Calls(lib, calls, seconds)) return false;
  const double total = Seconds(std::chrono::steady_clock::now() - start);
  const Figures after = Measure();

  std::printf("%d calls of each operation after 10 of each: %.1f s in all\n", calls, total);
  std::printf("time per call: IdentificaEstacao %.2f ms, PegaSolicitacao %.2f ms, PegaConfirmacao %.2f ms\n",
              1000 * seconds[0] / calls, 1000 * seconds[1] / calls, 1000 * seconds[2] / calls);
  Print("before", before);
  Print("after", after);
  std::printf("margins: handles +%ld, private memory +%lld bytes, heap blocks in use +%lld bytes\n", kHandleMargin,
              kMemoryMargin, kHeapMargin);

  bool ok = true;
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
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string path = argc > 2 && *argv[2] != '\0' ? argv[2] : LibraryBesideThisProgram();
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 60;
  const std::string part = argc > 4 ? argv[4] : "all";
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (part != "all" && part != "calls" && part != "reloads" && part != "contended") {
    std::printf("FAIL: no part %s (calls, reloads, contended or all)\n", part.c_str());
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  bool ok = SameHandlesBothWays() && FiguresSeeALeak();
  if (part == "all" || part == "calls") ok = CallsStayLevel(path, calls) && ok;
  if (part == "all" || part == "reloads") ok = ReloadsStayLevel(path, 100) && ok;
  if (part == "all" || part == "contended") ok = ContendedReloadsStayLevel(path, rounds) && ok;
  std::printf("%s: %.1f s\n", ok ? "PASS" : "FAIL", Seconds(std::chrono::steady_clock::now() - start));
  return ok ? 0 : 1;
}
