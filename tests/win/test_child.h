// Runs this test program again, or a copy of it, as a child for some of its
// tests: the tests that need a second process.
#pragma once

#include <string>

#include "platform/win32.h"

namespace WinTest {

// Starts `program` for the tests matching `filter`, with `variable` set to
// `value` in its environment only. A quiet child's output goes nowhere. The
// process and its thread, to be closed by the caller; zeroed when it did
// not start.
PROCESS_INFORMATION StartTestChild(const std::string& program, const std::string& filter, const char* variable,
                                   const std::string& value, bool quiet);

}  // namespace WinTest
