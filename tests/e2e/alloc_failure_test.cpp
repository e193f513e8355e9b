// An exhausted heap at any point of an operation: the export answers with the
// empty text or a whole report, and the process goes on. Every allocation of
// this program can be made to fail by a countdown.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// The exports are linked into this program, not imported from the DLL.
#define VURNMSB_BUILDING
#include "../../include/vurnmsb.h"
#include "platform/win32.h"
#include "server/built_in_settings.h"

namespace {

std::atomic<long> g_countdown{-1};  // -1: never fail
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_countdown.load(std::memory_order_relaxed) >= 0 && g_countdown.fetch_sub(1) == 0) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Closes a handle with the next allocation failing; false when the close
// failed or threw.
template <typename Close>
bool ClosesWithoutHeap(const char* what, Close close) {
  g_countdown = 0;
  bool closed = false;
  try {
    closed = close();
  } catch (const std::bad_alloc&) {
    std::printf("%s threw with the heap exhausted\n", what);
  }
  g_countdown = -1;
  if (!closed) std::printf("%s did not close its handle with the heap exhausted\n", what);
  return closed;
}

// Hosts close handles in destructors, where an exception ends the process:
// the close functions must not need the heap.
int CloseFunctionFailures() {
  int failures = 0;
  HINTERNET session = ::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HKEY key = nullptr;
  ::RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
  HMODULE library = ::LoadLibraryA("kernel32.dll");
  HANDLE folder = ::CreateFileA("C:\\Windows", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (session == nullptr || key == nullptr || library == nullptr || folder == INVALID_HANDLE_VALUE) {
    std::puts("a handle to close could not be opened");
    return 1;
  }
  failures += !ClosesWithoutHeap("InternetCloseHandle", [&] { return ::InternetCloseHandle(session) != FALSE; });
  failures += !ClosesWithoutHeap("RegCloseKey", [&] { return ::RegCloseKey(key) == ERROR_SUCCESS; });
  failures += !ClosesWithoutHeap("FreeLibrary", [&] { return ::FreeLibrary(library) != FALSE; });
  failures += !ClosesWithoutHeap("CloseHandle", [&] { return ::CloseHandle(folder) != FALSE; });
  return failures;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main() {
  const Vurn::Server::ReportOpener opener(Vurn::Server::BuiltInSettings());
  // A host record whose seal could not be allocated is left out, as every
  // empty field is; the server sees that status. So is a station or network
  // key the station could not compute, and a report without the station's
  // identity is refused as incomplete: the server asks again.
  auto opens = [&](const std::string& report) {
    const auto r = opener.Open(report);
    const bool identityMissing =
        r.status == Vurn::Server::OpenStatus::kFieldNotInForm && (r.field == "1" || r.field == "28");
    return r.status == Vurn::Server::OpenStatus::kOpened ||
           r.status == Vurn::Server::OpenStatus::kHostRecordMissing || identityMissing;
  };
  // Warm up the process-wide state, then count what one operation allocates.
  if (!opener.Open(PegaSolicitacao("a", "b", "", "", "")).ok()) {
    std::puts("a report without faults does not open");
    return 1;
  }
  const long before = g_allocations.load();
  PegaSolicitacao("a", "b", "", "", "");
  const long perCall = g_allocations.load() - before;

  int passed = 0, failed = 0, empty = 0;
  const long step = perCall > 400 ? perCall / 400 : 1;
  for (long k = 0; k <= perCall + 5; k += (k < 60 ? 1 : step)) {
    g_countdown = k;
    // Copied once the countdown is off: a fault meant for the operation must
    // not land on this program's own copy when the operation needed fewer.
    const char* text = PegaSolicitacao("a", "b", "", "", "");
    g_countdown = -1;
    const std::string result = text;
    if (result.empty()) {
      ++empty;
      ++passed;
    } else if (opens(result)) {
      ++passed;
    } else {
      std::printf("fault at allocation %ld gave a text that does not open: %s\n", k, opener.Open(result).Message().c_str());
      ++failed;
    }
  }
  const int closeFailures = CloseFunctionFailures();
  if (closeFailures == 0) {
    ++passed;
  } else {
    failed += closeFailures;
  }
  // And the library still works afterwards.
  if (opens(IdentificaEstacao())) {
    ++passed;
  } else {
    std::puts("no report after the faults");
    ++failed;
  }
  std::printf("%ld allocations per report, %d faults gave the empty text\n", perCall, empty);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
