// InternetCrackUrlA of the simulated WinINet: splits a URL into its parts
// the way WinINet does for the URLs a station meets, copying each part that
// the caller asks for into its buffer or pointing into the URL.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/sim/inet/sim_inet.h"
#include "platform/sim/sim_object.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

struct SchemeEntry {
  const char* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};

const SchemeEntry kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT},
    {"gopher", INTERNET_SCHEME_GOPHER, INTERNET_DEFAULT_GOPHER_PORT},
    {"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {"file", INTERNET_SCHEME_FILE, INTERNET_INVALID_PORT_NUMBER},
    {"news", INTERNET_SCHEME_NEWS, INTERNET_INVALID_PORT_NUMBER},
    {"mailto", INTERNET_SCHEME_MAILTO, INTERNET_INVALID_PORT_NUMBER},
    {"socks", INTERNET_SCHEME_SOCKS, INTERNET_DEFAULT_SOCKS_PORT},
    {"javascript", INTERNET_SCHEME_JAVASCRIPT, INTERNET_INVALID_PORT_NUMBER},
    {"vbscript", INTERNET_SCHEME_VBSCRIPT, INTERNET_INVALID_PORT_NUMBER},
    {"res", INTERNET_SCHEME_RES, INTERNET_INVALID_PORT_NUMBER},
};

// A part of the URL: where it starts and how long it is. The user name,
// password, host and extra information may be absent from a URL (no "@", no
// ":" before it, no "//", no "?" or "#"); the scheme and path never are,
// though the path may be empty.
struct Part {
  std::size_t start = 0;
  std::size_t length = 0;
  bool present = false;
};

struct CrackedUrl {
  Part scheme, host, user, password, path, extra;
  INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

bool SchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// "80" -> 80; false for anything but one to five digits up to 65535.
bool ParsePort(const std::string& text, INTERNET_PORT* port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  *port = static_cast<INTERNET_PORT>(value);
  return true;
}

// "//user:password@host:port" from `start` to `end`; 0 or the error.
DWORD CrackAuthority(const std::string& url, std::size_t start, std::size_t end, CrackedUrl* out) {
  std::size_t hostStart = start;
  const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at != std::string::npos && at >= start && at < end) {
    const std::size_t colon = url.find(':', start);
    if (colon != std::string::npos && colon < at) {
      out->user = {start, colon - start, true};
      out->password = {colon + 1, at - colon - 1, true};
    } else {
      out->user = {start, at - start, true};
    }
    hostStart = at + 1;
  }
  std::size_t hostEnd = end;
  std::size_t portColon = std::string::npos;
  if (hostStart < end && url[hostStart] == '[') {
    const std::size_t close = url.find(']', hostStart);
    if (close == std::string::npos || close >= end) return ERROR_INTERNET_INVALID_URL;
    if (close + 1 < end) {
      if (url[close + 1] != ':') return ERROR_INTERNET_INVALID_URL;
      portColon = close + 1;
    }
  } else {
    const std::size_t colon = url.find(':', hostStart);
    if (colon != std::string::npos && colon < end) portColon = colon;
  }
  if (portColon != std::string::npos) {
    hostEnd = portColon;
    // A port that is not a number up to 65535 makes the URL invalid.
    if (!ParsePort(url.substr(portColon + 1, end - portColon - 1), &out->port)) return ERROR_INTERNET_INVALID_URL;
  }
  out->host = {hostStart, hostEnd - hostStart, true};
  return 0;
}

DWORD Crack(const std::string& url, CrackedUrl* out) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!SchemeCharacter(url[i])) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  }
  out->scheme = {0, colon, true};
  INTERNET_PORT defaultPort = INTERNET_INVALID_PORT_NUMBER;
  const std::string scheme = Lower(url.substr(0, colon));
  for (const SchemeEntry& entry : kSchemes) {
    if (scheme == entry.name) {
      out->nScheme = entry.scheme;
      defaultPort = entry.port;
    }
  }
  std::size_t rest = colon + 1;
  const std::size_t restEnd = url.size();
  if (url.compare(rest, 2, "//") == 0) {
    rest += 2;
    std::size_t authorityEnd = url.find_first_of("/?#", rest);
    if (authorityEnd == std::string::npos) authorityEnd = restEnd;
    out->port = defaultPort;
    const DWORD error = CrackAuthority(url, rest, authorityEnd, out);
    if (error != 0) return error;
    rest = authorityEnd;
  }
  std::size_t extra = url.find_first_of("?#", rest);
  if (extra == std::string::npos) extra = restEnd;
  out->path = {rest, extra - rest, true};
  out->extra = {extra, restEnd - extra, extra < restEnd};
  return 0;
}

// The caller's request for one part: its pointer and length fields.
struct Request {
  LPSTR* text;
  DWORD* length;
  Part part;
};

bool Fits(const Request& r) { return r.text == nullptr || *r.text == nullptr || *r.length > r.part.length; }

// An absent part asked for as a pointer stays a null pointer, as in WinINet;
// into a buffer it is the empty text.
void Answer(const Request& r, LPCSTR url) {
  if (*r.length == 0) return;
  if (*r.text == nullptr && !r.part.present) {
    *r.length = 0;
  } else if (*r.text == nullptr) {
    *r.text = const_cast<LPSTR>(url + r.part.start);
  } else {
    std::memcpy(*r.text, url + r.part.start, r.part.length);
    (*r.text)[r.part.length] = '\0';
  }
  *r.length = static_cast<DWORD>(r.part.length);
}

}  // namespace
}  // namespace Vurn::Platform::Sim

using namespace Vurn::Platform::Sim;

BOOL WINAPI InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components) {
  CountCall("InternetCrackUrlA");
  if (InetFunctionMissing("InternetCrackUrlA")) return Fail(ERROR_PROC_NOT_FOUND, FALSE);
  if (url == nullptr || components == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (components->dwStructSize != sizeof(URL_COMPONENTSA)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Decoding and escaping are not simulated.
  if (flags != 0) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  // Length 0 stands for a zero-terminated URL.
  const std::string text = urlLength == 0 ? std::string(url) : std::string(url, urlLength);
  if (text.empty()) return Fail(ERROR_INVALID_PARAMETER, FALSE);

  CrackedUrl cracked;
  const DWORD error = Crack(text, &cracked);
  if (error != 0) return Fail(error, FALSE);

  URL_COMPONENTSA& c = *components;
  const Request requests[] = {
      {&c.lpszScheme, &c.dwSchemeLength, cracked.scheme},       {&c.lpszHostName, &c.dwHostNameLength, cracked.host},
      {&c.lpszUserName, &c.dwUserNameLength, cracked.user},     {&c.lpszPassword, &c.dwPasswordLength, cracked.password},
      {&c.lpszUrlPath, &c.dwUrlPathLength, cracked.path},       {&c.lpszExtraInfo, &c.dwExtraInfoLength, cracked.extra},
  };
  // A buffer too small fails the call before anything is written; a buffer
  // needs room for the terminating zero.
  for (const Request& r : requests) {
    if (*r.length != 0 && !Fits(r)) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  for (const Request& r : requests) Answer(r, url);
  c.nScheme = cracked.nScheme;
  c.nPort = cracked.port;
  return TRUE;
}
