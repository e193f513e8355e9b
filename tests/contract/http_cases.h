// Cases of WinINet and the HTTP date query for the contract tests: the same
// URLs and the same server answers give the same results on the simulated
// WinINet and the real one. Expected values are written by hand from
// WinINet's documented behaviour and checked against Wine's WinINet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HttpTest {

// What the local server saw of one request.
struct RecordedRequest {
  std::string requestLine;
  std::string host;
  std::string userAgent;
};

// Splits a raw request at each CRLF. The first line is kept whole as the request line, and the
// lines after it are read as fields until an empty line ends the head. Fields other than Host and
// User-Agent are dropped, and a field that comes twice leaves its last value. Empty input gives
// three empty strings.
inline RecordedRequest ParseRecordedRequest(const std::string& raw) {
  RecordedRequest r;
  std::size_t start = 0;
  bool first = true;
  while (start < raw.size()) {
    std::size_t end = raw.find("\r\n", start);
    // A request cut off before its CRLF still has its last line parsed. start then lands past the
    // end of raw, which ends the loop.
    if (end == std::string::npos) end = raw.size();
    const std::string line = raw.substr(start, end - start);
    start = end + 2;
    if (first) {
      r.requestLine = line;
      first = false;
      continue;
    }
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // Field names match in any case. The range is spelled out for ASCII, so the locale has no say
    // in it.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (name == "host") r.host = value;
    if (name == "user-agent") r.userAgent = value;
  }
  return r;
}

// "{port}" in a URL pattern becomes the port.
inline std::string WithPort(std::string pattern, unsigned port) {
  const std::string mark = "{port}";
  // Each search starts again from the front. This ends because the digits put in can never form a
  // new mark. A pattern without the mark, such as the empty URL, comes back unchanged.
  for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark)) {
    pattern.replace(at, mark.size(), std::to_string(port));
  }
  return pattern;
}

// fields is either empty or ends with its own CRLF, because Content-Length follows it directly.
// The length of 0 tells the client that no body comes after the blank line.
inline std::string Answer(const std::string& statusLine, const std::string& fields) {
  return statusLine + "\r\n" + fields + "Content-Length: 0\r\n\r\n";
}

// 29 characters long; the buffer sizes 29 and 30 and the lengths in QueryCases follow from that.
const char kDate[] = "Tue, 15 Nov 1994 08:12:31 GMT";

// The date goes in as given, whether or not it is a real date, so "d500" or a run of 1024 letters
// can be served too.
inline std::string DateAnswer(const std::string& statusLine, const std::string& date) {
  return Answer(statusLine, "Date: " + date + "\r\n");
}

// --- GetServerDate ------------------------------------------------------------

struct DateCase {
  const char* name;
  const char* url;       // with "{port}" for the server's port
  std::string response;  // what the server answers to every connection
  std::string expected;  // the date text, or empty
  // 0 means that the URL is turned down before anything is connected. This separates a refused URL
  // from an answer without a date, as both give empty text.
  int connections;       // how many connections the server sees
};

inline std::vector<DateCase> DateCases() {
  const std::string notFound = DateAnswer("HTTP/1.1 404 Not Found", kDate);
  return {
      {"NotFoundWithDate", "http://127.0.0.1:{port}/", notFound, kDate, 1},
      {"ServerErrorWithDate", "http://127.0.0.1:{port}/", DateAnswer("HTTP/1.1 500 Internal Server Error", "d500"),
       "d500", 1},
      {"PortPathAndQuery", "http://127.0.0.1:{port}/some/page.html?x=1&y=2#top", notFound, kDate, 1},
      {"HttpsSchemeIsAskedInPlainHttp", "https://127.0.0.1:{port}/secure", notFound, kDate, 1},
      {"UpperCaseScheme", "HTTP://127.0.0.1:{port}", notFound, kDate, 1},
      {"NoDateField", "http://127.0.0.1:{port}/", Answer("HTTP/1.1 200 OK", "Server: t\r\n"), "", 1},
      {"DateOf1023Characters", "http://127.0.0.1:{port}/", DateAnswer("HTTP/1.1 200 OK", std::string(1023, 'd')),
       std::string(1023, 'd'), 1},
      {"DateOf1024Characters", "http://127.0.0.1:{port}/", DateAnswer("HTTP/1.1 200 OK", std::string(1024, 'd')), "",
       1},
      {"ConnectionClosedWithoutAnswer", "http://127.0.0.1:{port}/", "", "", 1},
      {"NotHttp", "http://127.0.0.1:{port}/", "garbage\r\nDate: x\r\n\r\n", "", 1},
      {"EmptyUrl", "", notFound, "", 0},
      {"NoScheme", "not a url {port}", notFound, "", 0},
      {"HostAndPortWithoutScheme", "127.0.0.1:{port}", notFound, "", 0},
      {"SingleSlash", "http:/127.0.0.1:{port}/", notFound, "", 0},
      {"NoColon", "http//127.0.0.1:{port}/", notFound, "", 0},
  };
}

// --- InternetCrackUrlA ----------------------------------------------------------

struct CrackCase {
  const char* url;
  // When false, error alone carries the expectation and the fields after it are just filled with
  // zeros and empty texts.
  bool ok;
  std::uint32_t error;  // when !ok
  int scheme;           // INTERNET_SCHEME
  unsigned port;
  const char* schemeText;
  const char* host;
  const char* user;
  const char* password;
  const char* path;
  const char* extra;
};

inline std::vector<CrackCase> CrackCases() {
  return {
      {"http://127.0.0.1:8080/a/b?c=d", true, 0, 3, 8080, "http", "127.0.0.1", "", "", "/a/b", "?c=d"},
      {"https://127.0.0.1:1234", true, 0, 4, 1234, "https", "127.0.0.1", "", "", "", ""},
      {"https://h/", true, 0, 4, 443, "https", "h", "", "", "/", ""},
      {"http://h", true, 0, 3, 80, "http", "h", "", "", "", ""},
      {"http://h:65535/", true, 0, 3, 65535, "http", "h", "", "", "/", ""},
      {"ftp://h/", true, 0, 1, 21, "ftp", "h", "", "", "/", ""},
      {"foo://h/", true, 0, -1, 0, "foo", "h", "", "", "/", ""},
      {"HTTP://H/", true, 0, 3, 80, "HTTP", "H", "", "", "/", ""},
      {"http://u:p@h:81/x", true, 0, 3, 81, "http", "h", "u", "p", "/x", ""},
      {"http://u@h/", true, 0, 3, 80, "http", "h", "u", "", "/", ""},
      {"http://[::1]:81/", true, 0, 3, 81, "http", "[::1]", "", "", "/", ""},
      {"mailto:x@y", true, 0, 7, 0, "mailto", "", "", "", "x@y", ""},
      {"http://", true, 0, 3, 80, "http", "", "", "", "", ""},
      {"http://h#f", true, 0, 3, 80, "http", "h", "", "", "", "#f"},
      {"http://h/?", true, 0, 3, 80, "http", "h", "", "", "/", "?"},
      // No authority: no host and no default port.
      {"http:/127.0.0.1:8080/", true, 0, 3, 0, "http", "", "", "", "/127.0.0.1:8080/", ""},
      {"127.0.0.1:8080", true, 0, -1, 0, "127.0.0.1", "", "", "", "8080", ""},
      {"not a url", false, 12006, 0, 0, "", "", "", "", "", ""},
      {"http//127.0.0.1:8080/", false, 12006, 0, 0, "", "", "", "", "", ""},
      {"", false, 87, 0, 0, "", "", "", "", "", ""},
  };
}

// --- One exchange through the raw functions -----------------------------------

struct QueryCase {
  const char* name;
  std::string response;
  std::uint32_t bufferLength;  // given to HttpQueryInfoA(HTTP_QUERY_DATE)
  bool ok;
  std::uint32_t error;         // when !ok
  std::string value;           // when ok
  // Its meaning depends on the result: the length without the NUL on success, the size needed with
  // the NUL on error 122, and the given length untouched on error 12150. The 29-character date
  // thus leaves 29, 30 or 1024.
  std::uint32_t lengthOut;     // the length HttpQueryInfoA leaves
};

// Error 122 is a buffer too small and 12150 a header that was not found. The last two rows differ
// in the line end after the date: a date line whose CRLF arrived counts even if the head never
// ended, while one cut inside does not.
inline std::vector<QueryCase> QueryCases() {
  const std::string date = DateAnswer("HTTP/1.1 404 Not Found", kDate);  // 29 characters
  return {
      {"Fits", date, 1024, true, 0, kDate, 29},
      {"FitsExactlyWithItsZero", date, 30, true, 0, kDate, 29},
      {"OneShortAsksForTheSize", date, 29, false, 122, "", 30},
      {"Absent", Answer("HTTP/1.1 200 OK", "Server: t\r\n"), 1024, false, 12150, "", 1024},
      {"NameInAnyCaseValueTrimmed", Answer("HTTP/1.1 200 OK", "date:   spaced value  \r\n"), 1024, true, 0,
       "spaced value", 12},
      {"FirstOfTwo", Answer("HTTP/1.1 200 OK", "Date: first\r\nDate: second\r\n"), 1024, true, 0, "first", 5},
      {"LineFeedsOnly", "HTTP/1.1 200 OK\nDate: lfdate\n\n", 1024, true, 0, "lfdate", 6},
      {"LowerCaseProtocolIsNoHead", "http/1.1 200 OK\r\nDate: x\r\n\r\n", 1024, false, 12150, "", 1024},
      {"ClosedAfterTheDateLine", "HTTP/1.1 200 OK\r\nDate: whole\r\n", 1024, true, 0, "whole", 5},
      {"ClosedInsideTheDateLine", "HTTP/1.1 200 OK\r\nDate: cut", 1024, false, 12150, "", 1024},
  };
}

}  // namespace HttpTest
