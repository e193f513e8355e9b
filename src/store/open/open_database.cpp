#include "store/open/open_database.h"

#include "store/postgres/postgres_database.h"
#include "store/sqlite/sqlite_database.h"

namespace Vurn::Storage {

std::unique_ptr<Database> OpenDatabase(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    bool full = true;
    const std::string relaxed = "?synchronous=normal";
    if (path.size() > relaxed.size() && path.compare(path.size() - relaxed.size(), relaxed.size(), relaxed) == 0) {
      path.resize(path.size() - relaxed.size());
      full = false;
    }
    if (path.empty()) throw StoreFailure(FailureKind::kGone, "sqlite: no file named");
    return OpenSqliteDatabase(path, full);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresDatabase(url);
  throw StoreFailure(FailureKind::kGone, "the store must be sqlite:FILE or postgresql://...");
}

}  // namespace Vurn::Storage
