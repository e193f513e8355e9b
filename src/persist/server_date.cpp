#include "persist/server_date.h"

#include <cstring>

#include "platform/handles.h"
#include "platform/win32.h"

namespace Vurn::Persist {
namespace {

using Vurn::Platform::InternetHandle;

// The URL's host name; empty when the URL does not crack.
std::string CrackHostName(const std::string& url) {
  char hostName[257];
  std::memset(hostName, 0, sizeof hostName);
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof(URL_COMPONENTSA);
  parts.lpszHostName = hostName;
  parts.dwHostNameLength = 256;
  if (!::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::string();
  return std::string(hostName, ::strnlen(hostName, sizeof hostName));
}

// The URL's port: its own, else its scheme's default; 80 when it does not crack.
INTERNET_PORT CrackPort(const std::string& url) {
  URL_COMPONENTSA parts;
  std::memset(&parts, 0, sizeof parts);
  parts.dwStructSize = sizeof(URL_COMPONENTSA);
  if (!::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return 80;
  return parts.nPort;
}

}  // namespace

std::string GetServerDate(const std::string& url) {
  // Without an address there is no server to ask, and the answer is empty
  // anyway: no session is opened (nor a proxy looked for) in vain.
  if (url.empty()) return std::string();
  // Declared in this order so that they close in the reverse one: request,
  // connection, session.
  InternetHandle session(::InternetOpenA("Vurn", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return std::string();
  const std::string host = CrackHostName(url);
  const INTERNET_PORT port = CrackPort(url);

  InternetHandle connection(::InternetConnectA(session.Get(), host.c_str(), port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return std::string();
  // Always the root: the URL's own path and query are not asked for, and no
  // secure flag is set, so an https URL is asked in plain HTTP.
  InternetHandle request(::HttpOpenRequestA(connection.Get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  if (!request || !::HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) return std::string();

  // The status is not looked at: any answer with a Date header will do.
  char date[1024];
  std::memset(date, 0, sizeof date);
  DWORD length = sizeof date;
  if (!::HttpQueryInfoA(request.Get(), HTTP_QUERY_DATE, date, &length, nullptr)) return std::string();
  return std::string(date, ::strnlen(date, sizeof date));
}

}  // namespace Vurn::Persist
