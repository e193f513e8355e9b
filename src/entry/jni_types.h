// The few Java Native Interface types the exports use, declared here so the
// library does not depend on a JDK's headers. Only three entries of the
// function table are ever called.
#pragma once

#include "platform/calling_convention.h"

namespace Vurn::Entry::Jni {

struct JObject;
using jobject = JObject*;
using jclass = jobject;
using jstring = jobject;
using jboolean = unsigned char;

// A JNIEnv* points at a pointer to the function table.
struct JniEnv {
  void* const* functions;
};

constexpr int kNewStringUtf = 167;
constexpr int kGetStringUtfChars = 169;
constexpr int kReleaseStringUtfChars = 170;

using NewStringUtfFn = jstring(VURN_JNICALL*)(JniEnv*, const char*);
using GetStringUtfCharsFn = const char*(VURN_JNICALL*)(JniEnv*, jstring, jboolean*);
using ReleaseStringUtfCharsFn = void(VURN_JNICALL*)(JniEnv*, jstring, const char*);

}  // namespace Vurn::Entry::Jni
