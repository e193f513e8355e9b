// A host that unloads the product DLL while threads that called it still run:
// worker threads call each export, the main thread unloads the library (once
// without having called it, once after calling each export too), then the
// workers end. The library must be gone from the process once they have, and
// the process must end by itself.
//
// Each run is a child process (this program again, "unload" role), so that a
// process that hangs, even in ExitProcess, fails the test at a deadline
// instead of stopping it.
//
// usage: vurn_dll_unload_test [DLL]   (default: the DLL beside it)
#include <windows.h>

#include <cstdio>
#include <string>

#include "child_process.h"

namespace {

using IdentifyFn = const char* (*)();
using RequestFn = const char* (*)(const char*, const char*, const char*, const char*, const char*);
using ConfirmFn = const char* (*)(const char*, const char*, const char*);

constexpr int kWorkers = 4;
constexpr DWORD kStepMs = 20000;   // a step that takes longer has hung
constexpr DWORD kChildMs = 60000;  // the whole child, reports included

struct Exports {
  IdentifyFn identify = nullptr;
  RequestFn request = nullptr;
  ConfirmFn confirm = nullptr;
};

bool Bind(HMODULE module, Exports* e) {
  e->identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  e->request = reinterpret_cast<RequestFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaSolicitacao")));
  e->confirm = reinterpret_cast<ConfirmFn>(reinterpret_cast<void*>(::GetProcAddress(module, "PegaConfirmacao")));
  return e->identify != nullptr && e->request != nullptr && e->confirm != nullptr;
}

// Each export once; true when every one gave a report (copied at once).
bool CallEach(const Exports& e) {
  const std::string a = e.identify();
  const std::string b = e.request("1234", "5", "", "678", "9");
  const std::string c = e.confirm("12345", "678", "9");
  return !a.empty() && !b.empty() && !c.empty();
}

struct Shared {
  Exports exports;
  HANDLE called[kWorkers] = {};
  HANDLE unloaded = nullptr;
  LONG good = 0;
};

struct Worker {
  Shared* shared;
  int index;
};

DWORD WINAPI WorkerMain(LPVOID p) {
  Worker* w = static_cast<Worker*>(p);
  if (CallEach(w->shared->exports)) ::InterlockedIncrement(&w->shared->good);
  ::SetEvent(w->shared->called[w->index]);
  // Ends only after the library is gone.
  ::WaitForSingleObject(w->shared->unloaded, kStepMs);
  return 0;
}

void Fail(const char* what) {
  std::printf("FAIL: %s\n", what);
  ::TerminateProcess(::GetCurrentProcess(), 2);
}

int Unload(const std::string& dll, bool mainCalls) {
  HMODULE module = ::LoadLibraryA(dll.c_str());
  if (module == nullptr) Fail("cannot load the library");
  Shared shared;
  if (!Bind(module, &shared.exports)) Fail("the library lacks one of its plain exports");
  shared.unloaded = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Worker workers[kWorkers];
  HANDLE threads[kWorkers];
  for (int i = 0; i < kWorkers; ++i) {
    shared.called[i] = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    workers[i] = {&shared, i};
    threads[i] = ::CreateThread(nullptr, 0, &WorkerMain, &workers[i], 0, nullptr);
    if (threads[i] == nullptr) Fail("cannot start a worker");
  }
  if (::WaitForMultipleObjects(kWorkers, shared.called, TRUE, kStepMs) != WAIT_OBJECT_0) Fail("the workers' calls hung");
  if (shared.good != kWorkers) Fail("a worker's call gave an empty report");
  if (mainCalls && !CallEach(shared.exports)) Fail("the main thread's call gave an empty report");

  if (!::FreeLibrary(module)) Fail("FreeLibrary failed");
  ::SetEvent(shared.unloaded);
  if (::WaitForMultipleObjects(kWorkers, threads, TRUE, kStepMs) != WAIT_OBJECT_0) {
    Fail("the workers did not end after the library was unloaded");
  }
  if (::GetModuleHandleA(dll.c_str()) != nullptr) Fail("the library is still mapped after its last FreeLibrary");
  for (int i = 0; i < kWorkers; ++i) {
    ::CloseHandle(threads[i]);
    ::CloseHandle(shared.called[i]);
  }
  ::CloseHandle(shared.unloaded);
  std::printf("the workers ended and the library is unmapped\n");
  return 0;
}

// Runs one host process; true when it ended by itself with 0.
bool RunHost(const std::string& dll, const char* who) {
  const DWORD start = ::GetTickCount();
  bool ended = false;
  const DWORD code = ChildProcess::Finish(
      ChildProcess::Start(ChildProcess::ThisProgram(), "unload " + ChildProcess::Quoted(dll) + " " + who), kChildMs, &ended);
  if (!ended) {
    std::printf("FAIL: the host process (%s call) did not end within %lu s\n", who, kChildMs / 1000);
  } else {
    std::printf("the host process (%s call) ended with %lu after %lu ms\n", who, code, ::GetTickCount() - start);
  }
  return ended && code == 0;
}

int Drive(const std::string& dll) {
  const bool workers = RunHost(dll, "workers");
  const bool all = RunHost(dll, "all");
  const bool ok = workers && all;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc > 3 && std::string(argv[1]) == "unload") return Unload(argv[2], std::string(argv[3]) == "all");
  std::string dll = argc > 1 ? argv[1] : ChildProcess::ThisProgram();
  if (argc <= 1) dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "vurnmsb_library.dll";
  return Drive(dll);
}
