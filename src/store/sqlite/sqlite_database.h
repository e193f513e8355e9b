// The store in one SQLite file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/store.h"

namespace Vurn::Store {

struct SqliteOptions {
  std::string path;  // the file, created when missing
  // Every commit reaches the disk before it returns (else only the
  // write-ahead log's order is kept, and a power cut may take the latest
  // commits, never a part of one).
  bool synchronousFull = true;
  // How long a writer waits for another's lock before the store is busy.
  int busyTimeoutMs = 5000;
  // The file's largest size in pages (0: SQLite's own limit).
  std::uint32_t maxPages = 0;
};

std::unique_ptr<Database> OpenSqliteDatabase(const SqliteOptions& options);

}  // namespace Vurn::Store
