// A 32-bit host on 64-bit Windows that turns file-system redirection off on
// its thread gets the same report from the DLL as with redirection on.
// Wine's loader finds its own libraries whatever folder is named, so only
// the outcome can be compared here; where the libraries are looked for is
// tested on simulated WoW64 stations.
#include <gtest/gtest.h>

#include <string>

#include "platform/tools/product_library.h"
#include "platform/win32.h"
#include "server/built_in_settings.h"

namespace {

using Vurn::Server::Fields;
using Vurn::Server::OpenedReport;

using DisableFn = BOOL(WINAPI*)(PVOID* old);
using RevertFn = BOOL(WINAPI*)(PVOID old);

template <typename F>
F Kernel32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

// One report from a freshly loaded DLL, so that nothing the library keeps
// for the process is carried from one report to the other.
OpenedReport ReportOfAFreshLibrary() {
  Vurn::Platform::ProductLibrary library;
  std::string error;
  EXPECT_TRUE(library.Open("", &error)) << error;
  if (library.identify == nullptr) return OpenedReport{};
  OpenedReport opened = Vurn::Server::OpenReport(library.identify(), Vurn::Server::BuiltInSettings());
  EXPECT_TRUE(opened.ok()) << opened.Message();
  return opened;
}

// What two reports of one host on one station share: all fields but the
// sealed host record, and the opened record but its time and counter.
Fields Comparable(const OpenedReport& r) {
  Fields out;
  for (const auto& field : r.fields) {
    if (field.first != "60") out.push_back(field);
  }
  for (const auto& field : r.hostRecord) {
    if (field.first != "G" && field.first != "H" && field.first != "I") {
      out.emplace_back("60." + field.first, field.second);
    }
  }
  return out;
}

TEST(DllRedirection, ReportWithRedirectionOffEqualsTheOneWithItOn) {
  const auto disable = Kernel32<DisableFn>("Wow64DisableWow64FsRedirection");
  const auto revert = Kernel32<RevertFn>("Wow64RevertWow64FsRedirection");
  PVOID old = nullptr;
  if (disable == nullptr || revert == nullptr || !disable(&old)) {
    GTEST_SKIP() << "not a 32-bit process on 64-bit Windows";
  }
  const OpenedReport off = ReportOfAFreshLibrary();
  ASSERT_TRUE(revert(old));
  const OpenedReport on = ReportOfAFreshLibrary();
  ASSERT_FALSE(on.hostRecord.empty());
  ASSERT_FALSE(off.hostRecord.empty());
  EXPECT_EQ(Comparable(off), Comparable(on));
}

}  // namespace
