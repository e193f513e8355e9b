// GetTickCount64 through the library's own import pointer: bound on first
// use to the system's function where there is one (Wine has it), so it runs
// with GetTickCount.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

TEST(WinTickCount64, AgreesWithGetTickCount) {
  for (int i = 0; i < 3; ++i) {
    const DWORD before = ::GetTickCount();
    const ULONGLONG wide = ::GetTickCount64();
    const DWORD after = ::GetTickCount();
    // The low half lies between the two 32-bit readings.
    EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(wide) - before), static_cast<DWORD>(after - before));
    ::Sleep(20);
  }
}

}  // namespace
