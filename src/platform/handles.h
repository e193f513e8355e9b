// Owners for system handles: one small move-only template with a traits
// struct per kind of handle, so that every path releases what it opened.
#pragma once

#include <utility>

#include "platform/win32.h"

namespace Vurn::Platform {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept : value_(Traits::Invalid()) {}
  explicit UniqueHandle(Type value) noexcept : value_(value) {}
  ~UniqueHandle() { Reset(); }

  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Type Get() const noexcept { return value_; }
  bool Valid() const noexcept { return Traits::IsValid(value_); }
  explicit operator bool() const noexcept { return Valid(); }

  Type Release() noexcept {
    Type value = value_;
    value_ = Traits::Invalid();
    return value;
  }
  void Reset(Type value = Traits::Invalid()) noexcept {
    if (Traits::IsValid(value_)) Traits::Close(value_);
    value_ = value;
  }
  // For functions that return the handle through a pointer argument.
  Type* Receive() noexcept {
    Reset();
    return &value_;
  }

 private:
  Type value_;
};

// CreateFileA and friends: INVALID_HANDLE_VALUE means none, and so does null.
struct FileHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

// OpenProcess, snapshots and sections: null means none.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// LoadLibraryA: released with FreeLibrary.
struct ModuleHandleTraits {
  using Type = HMODULE;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { ::FreeLibrary(h); }
};
using ModuleHandle = UniqueHandle<ModuleHandleTraits>;

// RegOpenKeyExA and RegCreateKeyExA: released with RegCloseKey.
struct RegistryKeyTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};
using RegistryKey = UniqueHandle<RegistryKeyTraits>;

}  // namespace Vurn::Platform

namespace Vurn::Platform {

// InternetOpenA, InternetConnectA and HttpOpenRequestA: null means none.
struct InternetHandleTraits {
  using Type = HINTERNET;
  static Type Invalid() noexcept { return nullptr; }
  static bool IsValid(Type h) noexcept { return h != nullptr; }
  static void Close(Type h) noexcept { ::InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

}  // namespace Vurn::Platform
