// The x86 instructions, executed for real. The privileged ones may be
// refused in user mode: a port read without a hypervisor behind the port,
// and descriptor-table reads on processors with user-mode instruction
// prevention. mingw has no __try, so a vectored exception handler stands in:
// it recognises a fault at the one guarded instruction of the calling
// thread and resumes at the instruction's end with a flag set.
//
// A host with user-mode shadow stacks does not survive that resume: Windows
// checks the new instruction pointer against the shadow stack and the
// registered continuation targets and ends the process. There the guarded
// instructions are not run at all, and their tests do not hold. Registering
// the resume labels as continuation targets instead was weighed and left
// out: the function exists from Windows 10 2004 on only, a host's policy may
// refuse dynamic targets (and then the instructions must be left out all the
// same), the targets would stay valid for any context change in the host
// until removed again at unload, and the only thing lost by leaving the
// instructions out is the backdoor answer of a VMware guest whose host has
// shadow stacks on (a physical machine's port read faults and answers "no"
// either way; the descriptor tables tell nothing on 64-bit Windows, the only
// one with shadow stacks).
#include <cpuid.h>

#include <cstring>
#include <mutex>

#include "platform/shadow_stacks.h"
#include "platform/win32.h"
#include "platform/x86.h"

namespace Vurn::Platform {
namespace {

// The guarded instruction lies between the labels that the guarded block
// stores into begin and resume just before it runs.
struct GuardState {
  void* volatile begin = nullptr;
  void* volatile resume = nullptr;
  volatile DWORD thread = 0;
  volatile LONG faulted = 0;
};

GuardState guard;
std::mutex guardMutex;  // one guarded instruction at a time, process-wide

#if defined(__i386__)
#define VURN_GUARD_MARK "movl $1f, %[begin]\n\tmovl $2f, %[resume]\n\t"
#define VURN_GUARD_CLOBBERS "memory"
#define VURN_CONTEXT_IP Eip
#elif defined(__x86_64__)
#define VURN_GUARD_MARK \
  "leaq 1f(%%rip), %%r11\n\tmovq %%r11, %[begin]\n\tleaq 2f(%%rip), %%r11\n\tmovq %%r11, %[resume]\n\t"
#define VURN_GUARD_CLOBBERS "memory", "r11"
#define VURN_CONTEXT_IP Rip
#else
#error "x86 instructions need an x86 processor"
#endif

LONG CALLBACK GuardHandler(PEXCEPTION_POINTERS info) {
  if (guard.thread != ::GetCurrentThreadId()) return EXCEPTION_CONTINUE_SEARCH;
  const auto address = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  const auto begin = reinterpret_cast<std::uintptr_t>(guard.begin);
  const auto resume = reinterpret_cast<std::uintptr_t>(guard.resume);
  if (begin == 0 || address < begin || address >= resume) return EXCEPTION_CONTINUE_SEARCH;
  guard.faulted = 1;
  info->ContextRecord->VURN_CONTEXT_IP = resume;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Windows releases before XP have no vectored handlers; there the
// privileged instructions are not attempted.
using AddHandlerFn = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveHandlerFn = ULONG(WINAPI*)(PVOID);
struct HandlerApi {
  AddHandlerFn add = nullptr;
  RemoveHandlerFn remove = nullptr;
};

HandlerApi BindHandlerApi() {
  HandlerApi api;
  HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return api;
  api.add = reinterpret_cast<AddHandlerFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "AddVectoredExceptionHandler")));
  api.remove = reinterpret_cast<RemoveHandlerFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "RemoveVectoredExceptionHandler")));
  if (api.add == nullptr || api.remove == nullptr) api = HandlerApi{};
  return api;
}

// Runs one guarded block; false when its instruction faulted. The handler
// lives only for the run, so an unloaded library never leaves one behind.
template <typename Block>
bool RunGuarded(Block block) {
  static const HandlerApi api = BindHandlerApi();
  // The callers leave the instructions out under shadow stacks already (asked
  // once per call); this stands behind them for any other caller. A process
  // gets its shadow stacks when it is made, never later, so one answer holds
  // for its life.
  static const bool shadowStacks = UserShadowStacksOn();
  if (api.add == nullptr || shadowStacks) return false;
  std::lock_guard<std::mutex> lock(guardMutex);
  guard.begin = nullptr;
  guard.resume = nullptr;
  guard.faulted = 0;
  guard.thread = ::GetCurrentThreadId();
  PVOID handler = api.add(1, GuardHandler);
  if (handler == nullptr) {
    guard.thread = 0;
    return false;
  }
  block();
  api.remove(handler);
  guard.thread = 0;
  guard.begin = nullptr;
  guard.resume = nullptr;
  return guard.faulted == 0;
}

// SIDT and SGDT store a 16-bit limit and the base (4 bytes in 32-bit code,
// 8 in 64-bit code); the base's low 32 bits follow the limit.
std::uint32_t BaseOf(const unsigned char (&stored)[10]) {
  std::uint32_t base = 0;
  std::memcpy(&base, stored + 2, sizeof base);
  return base;
}

}  // namespace

bool ProcessIsSixtyFourBit() { return sizeof(void*) == 8; }

CpuRegisters CpuId(std::uint32_t leaf) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(leaf, eax, ebx, ecx, edx);
  CpuRegisters regs;
  regs.eax = eax;
  regs.ebx = ebx;
  regs.ecx = ecx;
  regs.edx = edx;
  return regs;
}

bool StoreIdt(std::uint32_t* base) {
  unsigned char stored[10] = {};
  const bool ok = RunGuarded([&] {
    __asm__ __volatile__(VURN_GUARD_MARK "1: sidt %[stored]\n\t2:\n\t"
                         : [stored] "=m"(stored), [begin] "=m"(guard.begin), [resume] "=m"(guard.resume)
                         :
                         : VURN_GUARD_CLOBBERS);
  });
  if (ok) *base = BaseOf(stored);
  return ok;
}

bool StoreGdt(std::uint32_t* base) {
  unsigned char stored[10] = {};
  const bool ok = RunGuarded([&] {
    __asm__ __volatile__(VURN_GUARD_MARK "1: sgdt %[stored]\n\t2:\n\t"
                         : [stored] "=m"(stored), [begin] "=m"(guard.begin), [resume] "=m"(guard.resume)
                         :
                         : VURN_GUARD_CLOBBERS);
  });
  if (ok) *base = BaseOf(stored);
  return ok;
}

bool StoreLdt(std::uint16_t* selector) {
  std::uint16_t stored = 0;
  const bool ok = RunGuarded([&] {
    __asm__ __volatile__(VURN_GUARD_MARK "1: sldt %[stored]\n\t2:\n\t"
                         : [stored] "=m"(stored), [begin] "=m"(guard.begin), [resume] "=m"(guard.resume)
                         :
                         : VURN_GUARD_CLOBBERS);
  });
  if (ok) *selector = stored;
  return ok;
}

bool StoreTaskRegister(std::uint16_t* selector) {
  std::uint16_t stored = 0;
  const bool ok = RunGuarded([&] {
    __asm__ __volatile__(VURN_GUARD_MARK "1: str %[stored]\n\t2:\n\t"
                         : [stored] "=m"(stored), [begin] "=m"(guard.begin), [resume] "=m"(guard.resume)
                         :
                         : VURN_GUARD_CLOBBERS);
  });
  if (ok) *selector = stored;
  return ok;
}

bool BackdoorPortRead(CpuRegisters* regs) {
  unsigned int eax = regs->eax, ebx = regs->ebx, ecx = regs->ecx, edx = regs->edx;
  const bool ok = RunGuarded([&] {
    // The compiler saves EBX itself where it needs it (position-independent
    // code), so the "+b" operand is safe.
    __asm__ __volatile__(VURN_GUARD_MARK "1: inl %%dx, %%eax\n\t2:\n\t"
                         : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), [begin] "=m"(guard.begin),
                           [resume] "=m"(guard.resume)
                         :
                         : VURN_GUARD_CLOBBERS);
  });
  if (ok) {
    regs->eax = eax;
    regs->ebx = ebx;
    regs->ecx = ecx;
    regs->edx = edx;
  }
  return ok;
}

}  // namespace Vurn::Platform
