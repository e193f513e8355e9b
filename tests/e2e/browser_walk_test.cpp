// Two instances of one program from one folder, started by two browsers: the
// report made in the second names the browser that started it.
//
// The program plays every part under another name. Run without arguments it
// copies itself into a fresh folder as firefox.exe, iexplore.exe and
// jre\bin\java.exe, starts "firefox.exe launch java.exe decoy" (a java.exe
// that waits, and that the system lists before the host), then
// "iexplore.exe launch java.exe host DLL RESULT": that java.exe loads the
// product library, makes a report and writes its browser field.
//
// usage: vurn_browser_walk_test [DLL]   (default: the DLL beside it)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "server/built_in_settings.h"
#include "system/processes/processes.h"

namespace {

using ChildProcess::Quoted;

const char kReadyEvent[] = "vurn-browser-walk-decoy-ready";
const char kDoneEvent[] = "vurn-browser-walk-done";
constexpr DWORD kWaitMs = 60000;

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

// Waits for the process and returns its exit code (1 when it does not end).
DWORD Finish(HANDLE process) {
  bool ended = false;
  const DWORD code = ChildProcess::Finish(process, kWaitMs, &ended);
  if (process != nullptr && !ended) std::printf("FAIL: a process did not end\n");
  return code;
}

// firefox.exe / iexplore.exe: runs argv[2] with the arguments after it.
int Launch(int argc, char** argv) {
  std::string arguments;
  for (int i = 3; i < argc; ++i) arguments += Quoted(argv[i]) + " ";
  return static_cast<int>(Finish(ChildProcess::Start(argv[2], arguments)));
}

int Decoy() {
  HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, kReadyEvent);
  HANDLE done = ::OpenEventA(SYNCHRONIZE, FALSE, kDoneEvent);
  if (ready == nullptr || done == nullptr) return 1;
  ::SetEvent(ready);
  const DWORD waited = ::WaitForSingleObject(done, kWaitMs);
  ::CloseHandle(ready);
  ::CloseHandle(done);
  return waited == WAIT_OBJECT_0 ? 0 : 1;
}

// java.exe, the host: writes whether another instance is listed before it,
// then the report's browser field.
int Host(const std::string& dll, const std::string& resultFile) {
  std::ofstream out(resultFile);
  const std::uint32_t first = Vurn::System::FindProcessIdByImagePath(ChildProcess::ThisProgram());
  out << (first != 0 && first != ::GetCurrentProcessId() ? "another-listed-first" : "this-listed-first") << "\n";
  HMODULE module = ::LoadLibraryA(dll.c_str());
  if (module == nullptr) return 1;
  using IdentifyFn = const char* (*)();
  auto identify = reinterpret_cast<IdentifyFn>(reinterpret_cast<void*>(::GetProcAddress(module, "IdentificaEstacao")));
  const std::string report = identify != nullptr ? identify() : "";
  const auto opened = Vurn::Server::OpenReport(report, Vurn::Server::BuiltInSettings());
  const std::string* field = opened.ok() ? opened.Field("36") : nullptr;
  out << (field != nullptr ? *field : "<no field 36>") << "\n";
  ::FreeLibrary(module);
  return opened.ok() ? 0 : 1;
}

bool Copy(const std::string& from, const std::string& to) {
  if (::CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
  std::printf("FAIL: cannot copy to %s (error %lu)\n", to.c_str(), ::GetLastError());
  return false;
}

int Drive(const std::string& dll) {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "vurn-browser-walk-" + std::to_string(::GetCurrentProcessId());
  const std::string java = folder + "\\jre\\bin\\java.exe";
  const std::string firefox = folder + "\\firefox.exe";
  const std::string iexplore = folder + "\\iexplore.exe";
  const std::string result = folder + "\\result.txt";
  const std::string self = ChildProcess::ThisProgram();
  ::CreateDirectoryA(folder.c_str(), nullptr);
  ::CreateDirectoryA((folder + "\\jre").c_str(), nullptr);
  ::CreateDirectoryA((folder + "\\jre\\bin").c_str(), nullptr);
  if (!Copy(self, java) || !Copy(self, firefox) || !Copy(self, iexplore)) return 1;

  HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, kReadyEvent);
  HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, kDoneEvent);
  HANDLE decoy = ChildProcess::Start(firefox, "launch " + Quoted(java) + " decoy");
  bool ok = decoy != nullptr && ::WaitForSingleObject(ready, kWaitMs) == WAIT_OBJECT_0;
  DWORD hostCode = 1;
  if (ok) {
    hostCode = Finish(ChildProcess::Start(iexplore, "launch " + Quoted(java) + " host " + Quoted(dll) + " " +
                                                        Quoted(result)));
  }
  ::SetEvent(done);
  const DWORD decoyCode = Finish(decoy);
  ::CloseHandle(ready);
  ::CloseHandle(done);

  std::ifstream in(result);
  std::string order, browser;
  std::getline(in, order);
  std::getline(in, browser);
  in.close();
  std::printf("listing: %s; field 36: %s\n", order.c_str(), browser.c_str());
  if (!ok || hostCode != 0 || decoyCode != 0) {
    std::printf("FAIL: the decoy (exit %lu) or the host (exit %lu) did not run through\n", decoyCode, hostCode);
    ok = false;
  }
  // Only a decoy listed first tells a walk from the host's own process from
  // one that looks the host up by its path.
  if (order != "another-listed-first") {
    std::printf("FAIL: the system listed the host before the decoy: this run cannot tell\n");
    ok = false;
  }
  // Wine answers for a program named iexplore.exe with its own version.
  if (browser.rfind("IE", 0) != 0) {
    std::printf("FAIL: field 36 is %s, not IE... (the browser that started the host)\n", browser.c_str());
    ok = false;
  }
  for (const std::string& f : {result, java, firefox, iexplore}) ::DeleteFileA(f.c_str());
  ::RemoveDirectoryA((folder + "\\jre\\bin").c_str());
  ::RemoveDirectoryA((folder + "\\jre").c_str());
  ::RemoveDirectoryA(folder.c_str());
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string role = argc > 1 ? argv[1] : "";
  if (role == "launch" && argc > 2) return Launch(argc, argv);
  if (role == "decoy") return Decoy();
  if (role == "host" && argc > 3) return Host(argv[2], argv[3]);
  const std::string dll = argc > 1 ? argv[1] : FolderOf(ChildProcess::ThisProgram()) + "\\vurnmsb_library.dll";
  return Drive(dll);
}
