// The library's external face: three plain exports and their Java methods.
// No C++ exception leaves them: a failure inside the pipeline (an exhausted
// heap, a clock that cannot be converted to local time) gives the empty text.
// A JVM calls from many threads, and the caches behind the pipeline are
// process-wide, so one lock serialises all operations. Each thread has its own
// result buffer per export (entry/result_buffers.h): a native host copies its
// result after the call has returned, when another thread may already be
// making the next one.
#include <mutex>
#include <string>

#define VURNMSB_BUILDING
#include "../../include/vurnmsb.h"
#include "entry/jni_types.h"
#include "entry/result_buffers.h"
#include "entry/station_report.h"
#include "platform/calling_convention.h"
#include "platform/process_lock.h"

using Vurn::Entry::Jni::jboolean;
using Vurn::Entry::Jni::jclass;
using Vurn::Entry::Jni::jstring;
using Vurn::Entry::Jni::JniEnv;

namespace {

// Destroyed at unload, with what the system gave it for waiting threads.
Vurn::Platform::ProcessLock g_operations;

std::string Text(const char* p) { return p != nullptr ? std::string(p) : std::string(); }

// The calling thread's buffer of one export; null when it cannot be had.
std::string* ThreadBuffer(std::string Vurn::Entry::ResultBuffers::*which) {
  try {
    Vurn::Entry::ResultBuffers* buffers = Vurn::Entry::CallingThreadResults();
    return buffers != nullptr ? &(buffers->*which) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const char* Run(std::string Vurn::Entry::ResultBuffers::*which, const char* a1, const char* const* rest,
                int restCount) {
  std::string* buffer = ThreadBuffer(which);
  if (buffer == nullptr) return "";
  try {
    std::string first = Text(a1);
    std::string joined = first;
    for (int i = 0; i < restCount; ++i) joined += Text(rest[i]);
    *buffer = Vurn::Entry::BuildStationReport(first, std::move(joined));
  } catch (...) {
    buffer->clear();
  }
  return buffer->c_str();
}

const char* IdentifyUnlocked() { return Run(&Vurn::Entry::ResultBuffers::identify, nullptr, nullptr, 0); }

const char* RequestUnlocked(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5) {
  const char* rest[] = {a2, a3, a4, a5};
  return Run(&Vurn::Entry::ResultBuffers::request, a1, rest, 4);
}

const char* ConfirmUnlocked(const char* a1, const char* a2, const char* a3) {
  const char* rest[] = {a2, a3};
  return Run(&Vurn::Entry::ResultBuffers::confirm, a1, rest, 2);
}

// Strings obtained from the JVM; whatever happens, each is released once.
class HeldStrings {
 public:
  HeldStrings(JniEnv* env, jstring* strings, int count) : env_(env), strings_(strings), count_(count) {
    auto get =
        reinterpret_cast<Vurn::Entry::Jni::GetStringUtfCharsFn>(env_->functions[Vurn::Entry::Jni::kGetStringUtfChars]);
    // Obtained from the last to the first. A JVM that cannot give the
    // characters (out of memory) answers null with an exception pending,
    // under which it must be asked nothing more but to release.
    for (int i = count_ - 1; i >= 0; --i) {
      if (strings_[i] != nullptr) {
        chars_[i] = get(env_, strings_[i], nullptr);
        if (chars_[i] == nullptr) {
          complete_ = false;
          break;
        }
      }
      obtained_[obtainedCount_++] = i;
    }
  }
  ~HeldStrings() {
    // Unwinding: the most recently obtained first.
    for (int k = obtainedCount_ - 1; k >= 0; --k) ReleaseOne(obtained_[k]);
  }
  HeldStrings(const HeldStrings&) = delete;
  HeldStrings& operator=(const HeldStrings&) = delete;

  // False when the JVM could not give one of the strings.
  bool Complete() const { return complete_; }
  const char* operator[](int i) const { return chars_[i]; }

  // The normal path: released from the first to the last.
  void ReleaseInOrder() {
    for (int i = 0; i < count_; ++i) ReleaseOne(i);
    obtainedCount_ = 0;
  }

 private:
  void ReleaseOne(int i) {
    if (chars_[i] == nullptr) return;
    auto release = reinterpret_cast<Vurn::Entry::Jni::ReleaseStringUtfCharsFn>(
        env_->functions[Vurn::Entry::Jni::kReleaseStringUtfChars]);
    release(env_, strings_[i], chars_[i]);
    chars_[i] = nullptr;
  }

  JniEnv* env_;
  jstring* strings_;
  int count_;
  const char* chars_[5] = {};
  int obtained_[5] = {};
  int obtainedCount_ = 0;
  bool complete_ = true;
};

jstring NewString(JniEnv* env, const char* text) {
  auto make = reinterpret_cast<Vurn::Entry::Jni::NewStringUtfFn>(env->functions[Vurn::Entry::Jni::kNewStringUtf]);
  return make(env, text);
}

}  // namespace

extern "C" {

VURN_EXPORT const char* IdentificaEstacao(void) {
  try {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
    return IdentifyUnlocked();
  } catch (...) {
    return "";
  }
}

VURN_EXPORT const char* PegaSolicitacao(const char* a1, const char* a2, const char* a3, const char* a4,
                                        const char* a5) {
  try {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
    return RequestUnlocked(a1, a2, a3, a4, a5);
  } catch (...) {
    return "";
  }
}

VURN_EXPORT const char* PegaConfirmacao(const char* a1, const char* a2, const char* a3) {
  try {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
    return ConfirmUnlocked(a1, a2, a3);
  } catch (...) {
    return "";
  }
}

VURN_EXPORT jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_IdentificaEstacao(JniEnv* env, jclass) {
  if (env == nullptr) return nullptr;
  try {
    std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
    return NewString(env, IdentifyUnlocked());
  } catch (...) {
    return NewString(env, "");
  }
}

VURN_EXPORT jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_PegaSolicitacao(JniEnv* env, jclass, jstring s1, jstring s2,
                                                                       jstring s3, jstring s4, jstring s5) {
  if (env == nullptr) return nullptr;
  try {
    jstring strings[5] = {s1, s2, s3, s4, s5};
    HeldStrings held(env, strings, 5);
    // The JVM's pending exception is the answer; no report is made for it.
    if (!held.Complete()) return nullptr;
    jstring result;
    {
      std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
      result = NewString(env, RequestUnlocked(held[0], held[1], held[2], held[3], held[4]));
    }
    held.ReleaseInOrder();
    return result;
  } catch (...) {
    return NewString(env, "");
  }
}

VURN_EXPORT jstring VURN_JNICALL Java_qvo_vurn_VURNMSB_PegaConfirmacao(JniEnv* env, jclass, jstring s1, jstring s2,
                                                                       jstring s3) {
  if (env == nullptr) return nullptr;
  try {
    jstring strings[3] = {s1, s2, s3};
    HeldStrings held(env, strings, 3);
    // The JVM's pending exception is the answer; no report is made for it.
    if (!held.Complete()) return nullptr;
    jstring result;
    {
      std::lock_guard<Vurn::Platform::ProcessLock> lock(g_operations);
      result = NewString(env, ConfirmUnlocked(held[0], held[1], held[2]));
    }
    held.ReleaseInOrder();
    return result;
  } catch (...) {
    return NewString(env, "");
  }
}

}  // extern "C"
