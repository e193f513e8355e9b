// The calling thread's result buffers, one per export. A native host copies
// its result after the call has returned, when another thread may already be
// making the next one; so each thread has its own, valid until the same
// thread calls the same export again, the thread ends or the library is
// unloaded.
#pragma once

#include <string>

namespace Vurn::Entry {

struct ResultBuffers {
  std::string identify;
  std::string request;
  std::string confirm;
};

// The calling thread's buffers, made on its first call; null when the system
// has no per-thread storage left. May throw std::bad_alloc.
ResultBuffers* CallingThreadResults();

}  // namespace Vurn::Entry
