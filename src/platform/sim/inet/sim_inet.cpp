// The simulated WinINet handles: session, connection and request, sent as
// real HTTP/1.1 over the loopback interface. What the simulation does not
// offer (proxies, asynchronous mode, TLS, other services, query modifiers)
// fails with ERROR_NOT_SUPPORTED rather than pretending to work.
#include "platform/sim/inet/sim_inet.h"

#include <memory>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/sim/inet/http_response_head.h"
#include "platform/sim/inet/loopback_exchange.h"
#include "platform/sim/libraries/station_libraries.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

// Guards the value behind Timeouts(). As a function-local static it is built on first use,
// whatever the order in which other static objects are initialised.
std::mutex& TimeoutsMutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference to the one shared value, so callers hold TimeoutsMutex for as long as they
// use it.
InetTimeouts& Timeouts() {
  static InetTimeouts timeouts;
  return timeouts;
}

// The object behind an inet handle, or null with the error WinINet gives:
// a handle it never gave out, or one of another kind.
template <typename T>
T* InetObject(HINTERNET handle, DWORD* error) {
  // The handle is a bare pointer, so it goes through LiveObject before anything is cast. `*error`
  // is written only on failure.
  SimObject* object = LiveObject(handle);
  if (object == nullptr) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  T* typed = dynamic_cast<T*>(object);
  if (typed == nullptr) *error = ERROR_INTERNET_INCORRECT_HANDLE_TYPE;
  return typed;
}

// Accepts any of the three kinds. dynamic_cast of a null pointer is null, so an unknown handle
// gives false without a check of its own.
bool IsInetObject(HINTERNET handle) {
  SimObject* object = LiveObject(handle);
  return dynamic_cast<InetSession*>(object) != nullptr || dynamic_cast<InetConnection*>(object) != nullptr ||
         dynamic_cast<InetRequest*>(object) != nullptr;
}

// Null and empty text both select the fallback, so the result is non-empty whenever the fallback
// is; HttpOpenRequestA relies on this when it reads the first character of the object name.
std::string Text(LPCSTR text, const char* fallback) {
  return text == nullptr || *text == '\0' ? std::string(fallback) : std::string(text);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The header names of the HTTP_QUERY_* levels the simulation answers.
const char* QueryHeaderName(DWORD level) {
  // Null marks a level as unsupported, and HttpQueryInfoA turns it into ERROR_NOT_SUPPORTED.
  // Answering another header takes a new case here.
  switch (level) {
    case HTTP_QUERY_DATE:
      return "Date";
    default:
      return nullptr;
  }
}

// Builds everything up to and including the blank line; HttpSendRequestA appends the body. A plain
// GET to localhost port 8080 begins "GET / HTTP/1.1", then "Host: localhost:8080".
std::string RequestText(const InetRequest& request, LPCSTR headers, DWORD headersLength, DWORD optionalLength) {
  std::string text = request.verb + " " + request.object + " " + request.version + "\r\n";
  // The port is named unless it is the scheme's default.
  text += "Host: " + request.host;
  if (request.port != INTERNET_DEFAULT_HTTP_PORT) text += ":" + std::to_string(request.port);
  text += "\r\n";
  if (!request.agent.empty()) text += "User-Agent: " + request.agent + "\r\n";
  for (const auto& field : request.requestFields) text += field.first + ": " + field.second + "\r\n";
  // The caller's own trailing line ends are stripped and exactly one is put back. Left in place,
  // the end of "X: 1\r\n" plus the added one would form a blank line and end the head early,
  // turning Content-Length into body text.
  if (headers != nullptr) {
    // -1 (and 0) mean a zero-terminated text.
    std::string extra = headersLength == 0 || headersLength == 0xFFFFFFFFu ? std::string(headers)
                                                                          : std::string(headers, headersLength);
    while (!extra.empty() && (extra.back() == '\r' || extra.back() == '\n')) extra.pop_back();
    if (!extra.empty()) text += extra + "\r\n";
  }
  if (optionalLength != 0) text += "Content-Length: " + std::to_string(optionalLength) + "\r\n";
  text += "\r\n";
  return text;
}

}  // namespace

// A function is missing when the whole library is, or when an entry such as
// "wininet.dll!InternetOpenA" names it exactly, case included.
bool InetFunctionMissing(const char* function) {
  const LibraryState& libraries = CurrentStation().libraries;
  if (libraries.missingLibraries.count("wininet.dll") != 0) return true;
  // Compared in place: InternetCloseHandle runs in destructors and must not
  // allocate.
  constexpr std::string_view kLibrary = "wininet.dll!";
  for (const std::string& missing : libraries.missingFunctions) {
    // The size must exceed the prefix, so a bare "wininet.dll!" matches no function.
    if (missing.size() > kLibrary.size() && missing.compare(0, kLibrary.size(), kLibrary) == 0 &&
        missing.compare(kLibrary.size(), std::string::npos, function) == 0) {
      return true;
    }
  }
  return false;
}

// Returns a copy, so an exchange keeps the time-outs it began with even if they are replaced while
// it runs.
InetTimeouts CurrentInetTimeouts() {
  std::lock_guard<std::mutex> lock(TimeoutsMutex());
  return Timeouts();
}

// Saving and replacing happen under one lock, so no other change can slip in between. The value is
// shared by all threads, and nested scopes must end in reverse order, or an older value would be
// restored over a newer one.
ScopedInetTimeouts::ScopedInetTimeouts(InetTimeouts timeouts) {
  std::lock_guard<std::mutex> lock(TimeoutsMutex());
  previous_ = Timeouts();
  Timeouts() = timeouts;
}

ScopedInetTimeouts::~ScopedInetTimeouts() {
  std::lock_guard<std::mutex> lock(TimeoutsMutex());
  Timeouts() = previous_;
}

}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR, LPCSTR, DWORD flags) {
  const SimCall call("InternetOpenA");
  if (InetFunctionMissing("InternetOpenA")) return Fail(ERROR_PROC_NOT_FOUND, static_cast<HINTERNET>(nullptr));
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT) {
    return Fail(ERROR_NOT_SUPPORTED, static_cast<HINTERNET>(nullptr));
  }
  if (flags != 0) return Fail(ERROR_NOT_SUPPORTED, static_cast<HINTERNET>(nullptr));
  // The unique_ptr owns the object until release() hands it out as the handle; from then on the
  // caller must end it with InternetCloseHandle.
  auto session = std::make_unique<InetSession>();
  session->agent = agent == nullptr ? std::string() : std::string(agent);
  return session.release();
}

HINTERNET WINAPI InternetConnectA(HINTERNET sessionHandle, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR,
                                  LPCSTR, DWORD service, DWORD flags, DWORD_PTR) {
  const SimCall call("InternetConnectA");
  if (InetFunctionMissing("InternetConnectA")) return Fail(ERROR_PROC_NOT_FOUND, static_cast<HINTERNET>(nullptr));
  DWORD error = 0;
  InetSession* session = InetObject<InetSession>(sessionHandle, &error);
  if (session == nullptr) return Fail(error, static_cast<HINTERNET>(nullptr));
  if (serverName == nullptr || *serverName == '\0') return Fail(ERROR_INVALID_PARAMETER, static_cast<HINTERNET>(nullptr));
  if (service != INTERNET_SERVICE_HTTP || flags != 0) return Fail(ERROR_NOT_SUPPORTED, static_cast<HINTERNET>(nullptr));
  auto connection = std::make_unique<InetConnection>();
  connection->host = serverName;
  // Port 0 stands for the service's default port.
  connection->port = serverPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : serverPort;
  // The agent travels from session to connection to request, so RequestText needs nothing but the
  // request itself.
  connection->agent = session->agent;
  return connection.release();
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET connectionHandle, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                                  LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR) {
  const SimCall call("HttpOpenRequestA");
  if (InetFunctionMissing("HttpOpenRequestA")) return Fail(ERROR_PROC_NOT_FOUND, static_cast<HINTERNET>(nullptr));
  DWORD error = 0;
  InetConnection* connection = InetObject<InetConnection>(connectionHandle, &error);
  if (connection == nullptr) return Fail(error, static_cast<HINTERNET>(nullptr));
  // Only the TLS flag is refused here; other flag bits are accepted and have no effect.
  if ((flags & INTERNET_FLAG_SECURE) != 0) return Fail(ERROR_NOT_SUPPORTED, static_cast<HINTERNET>(nullptr));
  auto request = std::make_unique<InetRequest>();
  request->host = connection->host;
  request->port = connection->port;
  request->agent = connection->agent;
  request->verb = Text(verb, "GET");
  request->object = Text(objectName, "/");
  // The request line needs a path from the root: "index.html" becomes "/index.html".
  if (request->object[0] != '/') request->object.insert(0, 1, '/');
  request->version = Text(version, "HTTP/1.1");
  if (referrer != nullptr && *referrer != '\0') request->requestFields.emplace_back("Referer", referrer);
  if (acceptTypes != nullptr && acceptTypes[0] != nullptr) {
    std::string accept;
    for (LPCSTR* type = acceptTypes; *type != nullptr; ++type) accept += (accept.empty() ? "" : ", ") + std::string(*type);
    request->requestFields.emplace_back("Accept", accept);
  }
  return request.release();
}

BOOL WINAPI HttpSendRequestA(HINTERNET requestHandle, LPCSTR headers, DWORD headersLength, LPVOID optional,
                             DWORD optionalLength) {
  CountCall("HttpSendRequestA");
  if (InetFunctionMissing("HttpSendRequestA")) return Fail(ERROR_PROC_NOT_FOUND, FALSE);
  std::string text;
  std::string host;
  INTERNET_PORT port = 0;
  {
    // Everything the exchange needs is copied out under the lock, and the request pointer goes out
    // of scope with it, since the object may be closed while the network is awaited.
    std::lock_guard<std::recursive_mutex> lock(CurrentStation().mutex);
    DWORD error = 0;
    InetRequest* request = InetObject<InetRequest>(requestHandle, &error);
    if (request == nullptr) return Fail(error, FALSE);
    // A null body counts as length 0 whatever the caller passed, so no Content-Length is announced
    // and nothing is read through the null pointer.
    if (optional == nullptr) optionalLength = 0;
    text = RequestText(*request, headers, headersLength, optionalLength);
    if (optionalLength != 0) text.append(static_cast<const char*>(optional), optionalLength);
    host = request->host;
    port = request->port;
  }
  // The exchange runs without the station lock: it waits on the network.
  std::string head;
  const DWORD error = ExchangeOverLoopback(host, port, text, CurrentInetTimeouts(), &head);
  std::lock_guard<std::recursive_mutex> lock(CurrentStation().mutex);
  DWORD handleError = 0;
  // The handle is looked up again because another thread may have closed it during the exchange;
  // the answer is then dropped and the call fails with the handle's error.
  InetRequest* request = InetObject<InetRequest>(requestHandle, &handleError);
  if (request == nullptr) return Fail(handleError, FALSE);
  // A failed send also clears the result of an earlier one, so HttpQueryInfoA cannot return stale
  // fields. An empty head counts as sent, with no fields.
  request->sent = error == 0;
  request->responseFields = error == 0 ? ParseResponseHead(head) : HeaderFields();
  if (error != 0) return Fail(error, FALSE);
  return TRUE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET requestHandle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                           LPDWORD index) {
  const SimCall call("HttpQueryInfoA");
  if (InetFunctionMissing("HttpQueryInfoA")) return Fail(ERROR_PROC_NOT_FOUND, FALSE);
  DWORD error = 0;
  InetRequest* request = InetObject<InetRequest>(requestHandle, &error);
  if (request == nullptr) return Fail(error, FALSE);
  if (bufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The low 16 bits select the header and the top four hold modifiers: 0x40000009 names "Date" but
  // is still refused for its modifier bit.
  const char* name = QueryHeaderName(infoLevel & HTTP_QUERY_HEADER_MASK);
  if ((infoLevel & HTTP_QUERY_MODIFIER_FLAGS_MASK) != 0 || name == nullptr) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  // Before it is sent a request has no response fields, as in Wine's WinINet.
  if (!request->sent) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);

  // *index picks the n-th field of that name and moves on past it.
  const DWORD wanted = index == nullptr ? 0 : *index;
  DWORD seen = 0;
  const std::string* value = nullptr;
  for (const auto& field : request->responseFields) {
    // `seen` advances only when the name matches, because && stops before it otherwise. With
    // *index 1 and two Date fields, the first compares 0 with 1 and the second 1 with 1, so the
    // second is taken.
    if (EqualsIgnoringCase(field.first, name) && seen++ == wanted) {
      value = &field.second;
      break;
    }
  }
  if (value == nullptr) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);
  // Counts the terminating zero: a 29-character date needs 30 bytes. Too small a buffer reports
  // 30, success reports 29. A null buffer asks for the size.
  const DWORD needed = static_cast<DWORD>(value->size() + 1);
  if (buffer == nullptr || *bufferLength < needed) {
    *bufferLength = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  std::memcpy(buffer, value->c_str(), needed);
  *bufferLength = needed - 1;
  // Moves on only after a successful copy, so a retry with a larger buffer gets the same field.
  if (index != nullptr) ++*index;
  return TRUE;
}

BOOL WINAPI InternetCloseHandle(HINTERNET handle) {
  const SimCall call("InternetCloseHandle");
  if (InetFunctionMissing("InternetCloseHandle")) return Fail(ERROR_PROC_NOT_FOUND, FALSE);
  // The kind is checked before anything is destroyed, so a live handle of some other kind is
  // refused and left intact.
  if (!IsInetObject(handle)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  DestroyObject(handle);
  return TRUE;
}
