// The WinINet functions that the code calls, bound on first use.
//
// The code calls them as declared by <wininet.h>, that is through the import
// pointers "__imp_<name>". The build does not link wininet's import library,
// so those pointers are defined here: each starts at a stub that loads
// wininet.dll from the system folder (never the search path), binds the
// function and calls it. The library thus stays out of the host process
// until the first date query, and a host without it gets failures, not a
// failed load of this library.
#include "platform/handles.h"
#include "platform/system_library.h"
#include "platform/win/import_pointer.h"
#include "platform/win32.h"

namespace {

FARPROC BindInet(const char* name) {
  // Kept loaded for the life of the process, as a linked import would be; it
  // must not be freed from a static destructor under the loader lock.
  static const HMODULE library = Vurn::Platform::LoadSystemLibrary("wininet.dll").Release();
  return library == nullptr ? nullptr : ::GetProcAddress(library, name);
}

template <typename F>
F Bound(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(BindInet(name)));
}

template <typename T>
T Missing(T value) {
  ::SetLastError(ERROR_PROC_NOT_FOUND);
  return value;
}

}  // namespace

// One stub and the import pointer that starts at it.
#define VURN_LAZY_IMPORT(name, argumentBytes, failure, parameters, arguments)              \
  namespace {                                                                              \
  using name##Function = decltype(&::name);                                                \
  auto WINAPI Lazy##name parameters -> decltype(::name arguments) {                        \
    static const name##Function bound = Bound<name##Function>(#name);                       \
    if (bound == nullptr) return Missing<decltype(::name arguments)>(failure);              \
    return bound arguments;                                                                \
  }                                                                                        \
  }                                                                                        \
  extern "C" {                                                                             \
  name##Function vurn_import_##name __asm__(VURN_IMPORT_NAME(name, argumentBytes)) = &Lazy##name; \
  }

VURN_LAZY_IMPORT(InternetOpenA, 20, nullptr,
                 (LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR bypass, DWORD flags),
                 (agent, accessType, proxy, bypass, flags))
VURN_LAZY_IMPORT(InternetCrackUrlA, 16, FALSE,
                 (LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components),
                 (url, urlLength, flags, components))
VURN_LAZY_IMPORT(InternetConnectA, 32, nullptr,
                 (HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                  DWORD service, DWORD flags, DWORD_PTR context),
                 (session, server, port, user, password, service, flags, context))
VURN_LAZY_IMPORT(HttpOpenRequestA, 32, nullptr,
                 (HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR version, LPCSTR referrer,
                  LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context),
                 (connection, verb, object, version, referrer, acceptTypes, flags, context))
VURN_LAZY_IMPORT(HttpSendRequestA, 20, FALSE,
                 (HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength),
                 (request, headers, headersLength, optional, optionalLength))
VURN_LAZY_IMPORT(HttpQueryInfoA, 20, FALSE,
                 (HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index),
                 (request, infoLevel, buffer, bufferLength, index))
VURN_LAZY_IMPORT(InternetCloseHandle, 4, FALSE, (HINTERNET handle), (handle))
