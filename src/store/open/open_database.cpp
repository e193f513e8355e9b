// Opens the store a URL names, whichever database stands behind it.
#include "store/open/open_database.h"

#include "store/postgres/postgres_database.h"
#include "store/sqlite/sqlite_database.h"

namespace Vurn::Store {
namespace {

// Takes decimal digits only. At most 12 of them keep n far below overflow, and *value is left
// untouched on failure.
bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}

// "sqlite:FILE?name=value&name=value": the options after the last '?'
// when every one of them is known, else the whole text is the file.
SqliteOptions ParseSqlite(const std::string& rest) {
  SqliteOptions o;
  o.path = rest;
  // The last '?' is the divider, so in "a?b?max_pages=9" the file is "a?b".
  const std::size_t q = rest.rfind('?');
  if (q == std::string::npos) return o;
  SqliteOptions parsed;
  parsed.path = rest.substr(0, q);
  std::string query = rest.substr(q + 1);
  // Each round takes one pair off the front; of a repeated name the last value counts. An empty
  // query after the '?' leaves the defaults.
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string pair = query.substr(0, amp);
    query = amp == std::string::npos ? std::string() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string name = pair.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    std::uint64_t n = 0;
    // A known name with a bad value falls through to the failure as well: busy_timeout=3600001 is
    // over its bound, and max_pages=0 is turned down by n > 0. The bounds also keep both casts
    // from cutting the number.
    if (name == "synchronous" && (value == "normal" || value == "full")) {
      parsed.synchronousFull = value == "full";
    } else if (name == "busy_timeout" && ParseNumber(value, 3600000, &n)) {
      parsed.busyTimeoutMs = static_cast<int>(n);
    } else if (name == "max_pages" && ParseNumber(value, 0xFFFFFFFEull, &n) && n > 0) {
      parsed.maxPages = static_cast<std::uint32_t>(n);
    } else {
      throw StoreFailure(FailureKind::kGone, "sqlite: unknown option '" + name.substr(0, 40) +
                                                 "' (synchronous=normal|full, busy_timeout=MS, max_pages=N)");
    }
  }
  return parsed;
}

}  // namespace

// The prefix picks the database: "sqlite:" is cut off with its 7 characters, while a postgres URL
// is passed on whole.
std::unique_ptr<Database> OpenDatabase(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    const SqliteOptions o = ParseSqlite(url.substr(7));
    if (o.path.empty()) throw StoreFailure(FailureKind::kGone, "sqlite: no file named");
    return OpenSqliteDatabase(o);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresDatabase(url);
  throw StoreFailure(FailureKind::kGone, "the store must be sqlite:FILE or postgresql://...");
}

}  // namespace Vurn::Store
