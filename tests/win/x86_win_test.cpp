// The real instructions under Wine: CPUID against the compiler's own route,
// and the fault guard against instructions that user mode may not run.
#include <gtest/gtest.h>

#include <cpuid.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hardware/cpuid/cpuid.h"
#include "platform/shadow_stacks.h"
#include "platform/win32.h"
#include "platform/x86.h"

namespace {

using Vurn::Platform::CpuRegisters;

std::string VendorText(std::uint32_t ebx, std::uint32_t edx, std::uint32_t ecx) {
  char text[13] = {};
  std::memcpy(text, &ebx, 4);
  std::memcpy(text + 4, &edx, 4);
  std::memcpy(text + 8, &ecx, 4);
  return text;
}

TEST(WinCpuId, VendorMatchesTheCompilersCpuidRoute) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  ASSERT_TRUE(__get_cpuid(0, &eax, &ebx, &ecx, &edx));
  const CpuRegisters regs = Vurn::Platform::CpuId(0);
  EXPECT_EQ(regs.eax, eax);
  EXPECT_EQ(VendorText(regs.ebx, regs.edx, regs.ecx), VendorText(ebx, edx, ecx));
  EXPECT_EQ(VendorText(regs.ebx, regs.edx, regs.ecx).size(), 12u);
}

// Pins the thread to one processor, so that leaf 1's APIC identifier stays.
class PinnedThread {
 public:
  PinnedThread() { previous_ = ::SetThreadAffinityMask(::GetCurrentThread(), 1); }
  ~PinnedThread() {
    if (previous_ != 0) ::SetThreadAffinityMask(::GetCurrentThread(), previous_);
  }

 private:
  DWORD_PTR previous_ = 0;
};

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(text.substr(start, bar - start));
  }
  EXPECT_EQ(start, text.size()) << "text must end with '|'";
  return fields;
}

TEST(WinCpuId, TextHoldsThisProcessorsLeaves) {
  PinnedThread pin;
  const std::string text = Vurn::Hardware::ReadCpuIdText();
  const std::vector<std::string> f = Fields(text);
  ASSERT_EQ(f.size(), 25u) << text;
  for (int marker : {4, 8, 13, 18, 23}) EXPECT_EQ(f[marker], "9") << marker;
  EXPECT_EQ(f[24], "0");

  unsigned int a, b, c, d;
  __cpuid(0, a, b, c, d);
  EXPECT_EQ(f[1], std::to_string(static_cast<std::int32_t>(b)));
  __cpuid(1, a, b, c, d);
  EXPECT_EQ(f[5], std::to_string(static_cast<std::int32_t>(a)));
  const unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
  if (highest > 0x80000003u) {
    __cpuid(0x80000002u, a, b, c, d);
    EXPECT_EQ(f[9], std::to_string(static_cast<std::int32_t>(a)));
  } else {
    EXPECT_EQ(f[9], std::to_string(static_cast<std::int32_t>(highest)));
  }
  EXPECT_EQ(Vurn::Hardware::ReadCpuIdText(), text);
}

// A port read from user mode without a hypervisor behind it is refused.
CpuRegisters PortRequest(std::uint16_t port) {
  CpuRegisters regs;
  regs.eax = 0x564D5868u;
  regs.ebx = 0;
  regs.ecx = 10;
  regs.edx = port;
  return regs;
}

TEST(WinFaultGuard, RefusedPortReadAnswersFalseAndLeavesTheRegisters) {
  CpuRegisters regs = PortRequest(0x80);
  EXPECT_FALSE(Vurn::Platform::BackdoorPortRead(&regs));
  EXPECT_EQ(regs.eax, 0x564D5868u);
  EXPECT_EQ(regs.edx, 0x80u);
}

TEST(WinFaultGuard, HypervisorBackdoorIsAbsentHere) {
  // Under Wine on this machine no hypervisor answers the backdoor port.
  CpuRegisters regs = PortRequest(0x5658);
  EXPECT_FALSE(Vurn::Platform::BackdoorPortRead(&regs));
}

TEST(WinFaultGuard, IsReusableAfterEveryFault) {
  for (int i = 0; i < 200; ++i) {
    CpuRegisters regs = PortRequest(static_cast<std::uint16_t>(0x60 + i % 4));
    ASSERT_FALSE(Vurn::Platform::BackdoorPortRead(&regs)) << i;
  }
  // Ordinary instructions still run afterwards.
  EXPECT_NE(Vurn::Platform::CpuId(0).ebx, 0u);
}

// The guard must not swallow an exception raised elsewhere once its run is over.
std::atomic<int> foreignSeen{0};
LONG CALLBACK ForeignHandler(PEXCEPTION_POINTERS info) {
  if (info->ExceptionRecord->ExceptionCode != 0xE0564E01u) return EXCEPTION_CONTINUE_SEARCH;
  ++foreignSeen;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(WinFaultGuard, LeavesOtherExceptionsToTheirHandlers) {
  CpuRegisters regs = PortRequest(0x80);
  EXPECT_FALSE(Vurn::Platform::BackdoorPortRead(&regs));
  PVOID handler = ::AddVectoredExceptionHandler(0, ForeignHandler);
  ASSERT_NE(handler, nullptr);
  foreignSeen = 0;
  ::RaiseException(0xE0564E01u, 0, 0, nullptr);
  EXPECT_EQ(foreignSeen.load(), 1);
  ::RemoveVectoredExceptionHandler(handler);
}

TEST(WinFaultGuard, DescriptorReadsNeverCrashTheProcess) {
  // Depending on the processor (user-mode instruction prevention) and the
  // kernel's emulation, each read is answered or refused; neither may crash,
  // and an answer must be repeatable.
  std::uint32_t idt1 = 0, idt2 = 0, gdt = 0;
  std::uint16_t ldt = 0, tr = 0;
  const bool idtOk = Vurn::Platform::StoreIdt(&idt1);
  if (idtOk) {
    ASSERT_TRUE(Vurn::Platform::StoreIdt(&idt2));
    EXPECT_EQ(idt1, idt2);
  }
  const bool gdtOk = Vurn::Platform::StoreGdt(&gdt);
  const bool ldtOk = Vurn::Platform::StoreLdt(&ldt);
  const bool trOk = Vurn::Platform::StoreTaskRegister(&tr);
  std::printf("SIDT %s base %08X, SGDT %s base %08X, SLDT %s %04X, STR %s %04X\n", idtOk ? "ok" : "refused",
              static_cast<unsigned>(idt1), gdtOk ? "ok" : "refused", static_cast<unsigned>(gdt),
              ldtOk ? "ok" : "refused", ldt, trOk ? "ok" : "refused", tr);
  // The guard is still in order after whatever happened above.
  CpuRegisters regs = PortRequest(0x80);
  EXPECT_FALSE(Vurn::Platform::BackdoorPortRead(&regs));
}

// Wine gives no process user-mode shadow stacks, so the guard runs: a
// policy read wrongly would silently drop the backdoor tests. Wine's
// GetProcessMitigationPolicy answers TRUE and writes nothing (the flags
// printed stay as set here), so the library must start from "off".
TEST(WinFaultGuard, RunsWithoutShadowStacks) {
  typedef BOOL(WINAPI * GetPolicyFunction)(HANDLE, int, PVOID, SIZE_T);
  auto getPolicy = reinterpret_cast<GetPolicyFunction>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetProcessMitigationPolicy")));
  DWORD flags = 0xFFFFFFFFu;
  const BOOL answered = getPolicy != nullptr && getPolicy(::GetCurrentProcess(), 15, &flags, sizeof flags);
  std::printf("GetProcessMitigationPolicy %s, shadow-stack flags %08lX (error %lu)\n",
              getPolicy == nullptr ? "missing" : answered ? "answered" : "refused", static_cast<unsigned long>(flags),
              static_cast<unsigned long>(::GetLastError()));
  EXPECT_FALSE(Vurn::Platform::UserShadowStacksOn());
}

TEST(WinFaultGuard, GuardsSeveralThreadsAtOnce) {
  std::atomic<int> refused{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        CpuRegisters regs = PortRequest(0x80);
        if (!Vurn::Platform::BackdoorPortRead(&regs)) ++refused;
        std::uint32_t base = 0;
        Vurn::Platform::StoreIdt(&base);
        if (Vurn::Platform::CpuId(0).ebx != 0) ++answered;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused.load(), 400);
  EXPECT_EQ(answered.load(), 400);
}

}  // namespace
