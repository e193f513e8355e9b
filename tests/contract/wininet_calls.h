// Calls of the WinINet functions as the contract cases make them, against the
// simulated WinINet (host) and the real one (Wine) alike.
#pragma once

#include <cstring>
#include <string>

#include "platform/handles.h"
#include "platform/win32.h"
#include "contract/http_cases.h"

namespace HttpTest {

struct Cracked {
  bool ok = false;
  DWORD error = 0;
  int scheme = 0;
  unsigned port = 0;
  std::string schemeText, host, user, password, path, extra;
};

inline std::string PartText(LPCSTR text, DWORD length) {
  return text == nullptr ? std::string() : std::string(text, length);
}

// The host into a buffer the way the date query asks for it, every other
// part as a pointer into the URL.
inline Cracked CrackAll(const std::string& url) {
  char host[257];
  std::memset(host, 0, sizeof host);
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof(URL_COMPONENTSA);
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.dwSchemeLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  Cracked c;
  c.ok = ::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) != FALSE;
  if (!c.ok) {
    c.error = ::GetLastError();
    return c;
  }
  c.scheme = static_cast<int>(parts.nScheme);
  c.port = parts.nPort;
  c.schemeText = PartText(parts.lpszScheme, parts.dwSchemeLength);
  c.host = std::string(host, parts.dwHostNameLength);
  c.user = PartText(parts.lpszUserName, parts.dwUserNameLength);
  c.password = PartText(parts.lpszPassword, parts.dwPasswordLength);
  c.path = PartText(parts.lpszUrlPath, parts.dwUrlPathLength);
  c.extra = PartText(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return c;
}

// Cracks for the host alone, into a buffer of `bufferLength` characters.
struct HostCrack {
  bool ok = false;
  DWORD error = 0;
  DWORD length = 0;   // dwHostNameLength afterwards
  std::string host;   // the buffer's text
};
inline HostCrack CrackHost(const std::string& url, DWORD bufferLength, DWORD structSize = sizeof(URL_COMPONENTSA)) {
  std::string buffer(bufferLength + 8, '\0');
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = structSize;
  parts.lpszHostName = &buffer[0];
  parts.dwHostNameLength = bufferLength;
  HostCrack h;
  h.ok = ::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) != FALSE;
  h.error = h.ok ? 0 : ::GetLastError();
  h.length = parts.dwHostNameLength;
  h.host = buffer.c_str();
  return h;
}

struct QueryResult {
  bool sent = false;
  DWORD sendError = 0;
  bool ok = false;
  DWORD error = 0;
  std::string value;
  DWORD length = 0;
};

// GET "/" from host:port, then the Date field into a buffer of
// `bufferLength` bytes.
inline QueryResult SendAndQueryDate(const char* host, unsigned port, DWORD bufferLength) {
  using Vurn::Platform::InternetHandle;
  QueryResult r;
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  InternetHandle connection(::InternetConnectA(session.Get(), host, static_cast<INTERNET_PORT>(port), nullptr,
                                               nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  InternetHandle request(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  if (!request) return r;
  r.sent = ::HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0) != FALSE;
  if (!r.sent) {
    r.sendError = ::GetLastError();
    return r;
  }
  std::string buffer(bufferLength + 8, '\0');
  r.length = bufferLength;
  r.ok = ::HttpQueryInfoA(request.Get(), HTTP_QUERY_DATE, &buffer[0], &r.length, nullptr) != FALSE;
  r.error = r.ok ? 0 : ::GetLastError();
  r.value = buffer.c_str();
  return r;
}

}  // namespace HttpTest
