// The detectors against the real system under Wine: Wine is recognised, the
// kind is Wine's unless an earlier detector names a trace this test can
// check by a second route, and the refused instructions cost nothing but a
// false answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "options/registry_access.h"
#include "platform/win32.h"
#include "platform/x86.h"
#include "vm/virtual_machine.h"
#include "vm/vm_ware.h"

namespace {

std::map<std::string, bool> AsMap(const Vurn::Vm::NamedAnswers& answers) {
  std::map<std::string, bool> map;
  for (const auto& [name, holds] : answers) map[name] = holds;
  return map;
}

void Print(const char* title, const Vurn::Vm::NamedAnswers& answers) {
  std::printf("%s:", title);
  for (const auto& [name, holds] : answers) std::printf(" %s=%d", name.c_str(), holds ? 1 : 0);
  std::printf("\n");
}

TEST(WinVirtualMachine, WineIsRecognised) {
  // A second route: Wine's ntdll.dll names its version.
  typedef const char*(CDECL * WineGetVersion)();
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  ASSERT_NE(ntdll, nullptr);
  auto version = reinterpret_cast<WineGetVersion>(
      reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "wine_get_version")));
  ASSERT_NE(version, nullptr);
  std::printf("Wine %s\n", version());
  EXPECT_TRUE(Vurn::Vm::DetectVirtualMachine(Vurn::Vm::VmKind::Wine));
}

TEST(WinVirtualMachine, TheKindIsWineOrAnEarlierTraceThatHolds) {
  const Vurn::Vm::NamedAnswers vmware = Vurn::Vm::VmWareTestResults();
  const Vurn::Vm::NamedAnswers detectors = Vurn::Vm::DetectorResults();
  Print("VMware tests", vmware);
  Print("detectors", detectors);
  const int kind = Vurn::Vm::GetVirtualMachineKind();
  std::printf("kind %d\n", kind);

  // Wine answers, so the kind is Wine's or an earlier one.
  EXPECT_TRUE(Vurn::Vm::IsVirtualMachine());
  ASSERT_GE(kind, Vurn::Vm::VmKind::VmWare);
  ASSERT_LE(kind, Vurn::Vm::VmKind::Wine);
  EXPECT_NE(kind, Vurn::Vm::VmKind::General);

  const std::map<std::string, bool> d = AsMap(detectors);
  EXPECT_TRUE(d.at("wine"));
  EXPECT_TRUE(d.at("general"));
  const char* const order[] = {"vmware", "virtual_pc", "virtual_box", "wine"};
  const int kinds[] = {1, 2, 3, 5};
  int first = 0;
  for (int i = 0; i < 4 && first == 0; ++i) {
    if (d.at(order[i])) first = kinds[i];
  }
  EXPECT_EQ(kind, first);

  if (kind == Vurn::Vm::VmKind::VmWare) {
    // Only a 32-bit Windows gives a descriptor-table trace; elsewhere kind 1
    // must come from the SMBIOS strings or the backdoor.
    const std::map<std::string, bool> v = AsMap(vmware);
    EXPECT_TRUE(v.at("idt_base") || v.at("gdt_base") || v.at("ldt_selector") || v.at("task_register") ||
                v.at("smbios_manufacturer") || v.at("smbios_product") || v.at("backdoor_version"))
        << "kind 1 here must come from a trace that holds";
  }
}

// The Wine prefix is a 64-bit Windows, which the 64-bit build and the 32-bit
// one (WoW64) both run on. There a processor with user-mode instruction
// prevention answers SIDT with a fixed base in the top 16 MB, and a real
// 64-bit kernel leaves the low half of a per-processor base: the four
// descriptor-table tests must not hold, whatever the instructions store.
TEST(WinVirtualMachine, DescriptorTablesTellNothingOn64BitWindows) {
  typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
  auto isWow64 = reinterpret_cast<IsWow64ProcessFunction>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  const bool sixtyFourBitWindows =
      sizeof(void*) == 8 || (isWow64 != nullptr && isWow64(::GetCurrentProcess(), &wow64) && wow64);
  std::uint32_t idt = 0;
  const bool idtRead = Vurn::Platform::StoreIdt(&idt);
  std::printf("64-bit Windows %d, SIDT %s, base %08X\n", sixtyFourBitWindows ? 1 : 0, idtRead ? "answered" : "refused",
              static_cast<unsigned>(idt));
  if (!sixtyFourBitWindows) GTEST_SKIP() << "a 32-bit Windows keeps the descriptor-table tests";
  const std::map<std::string, bool> v = AsMap(Vurn::Vm::VmWareTestResults());
  for (const char* test : {"idt_base", "gdt_base", "ldt_selector", "task_register"}) {
    EXPECT_FALSE(v.at(test)) << test;
  }
}

TEST(WinVirtualMachine, BackdoorQueriesAreRefusedWithoutCrashing) {
  const std::map<std::string, bool> v = AsMap(Vurn::Vm::VmWareTestResults());
  ASSERT_EQ(v.size(), 9u);
  EXPECT_FALSE(v.at("backdoor_version"));
  EXPECT_FALSE(v.at("backdoor_memory_size"));
  Vurn::Vm::VmWareTraces traces;
  EXPECT_FALSE(traces.BackdoorVersionAnswers());
  EXPECT_FALSE(traces.BackdoorMemorySizeAnswers());
  // Repeated, the guard stays in order and every answer stays the same.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(AsMap(Vurn::Vm::VmWareTestResults()), v) << i;
}

// The BIOS strings are read under the key path with a trailing backslash,
// which the system opens as the key itself.
TEST(WinVirtualMachine, TheBiosKeyOpensWithItsTrailingBackslash) {
  const std::string plain =
      Vurn::Options::ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System", "Identifier");
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(Vurn::Options::ReadRegistryString(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\", "Identifier"),
            plain);
}

TEST(WinVirtualMachine, TheDriveRequestFailsOrAnswersCleanly) {
  char model[Vurn::Vm::kDrive0ModelSize];
  const bool read = Vurn::Vm::ReadDrive0Model(model);
  std::printf("drive 0 model %s\n", read ? std::string(model, 38).c_str() : "(not readable)");
  if (read) {
    EXPECT_EQ(model[38], '\0');
    EXPECT_EQ(model[39], '\0');
  }
  EXPECT_FALSE(Vurn::Vm::DetectVirtualMachine(0));
  EXPECT_TRUE(Vurn::Vm::DetectVirtualMachine(Vurn::Vm::VmKind::General));
}

}  // namespace
