// The store in one SQLite file.
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace Vurn::Storage {

// path: the file, created when missing. synchronousFull: every commit
// reaches the disk before it returns (else only the write-ahead log's order
// is kept, and a power cut may take the latest commits, never a part of one).
std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, bool synchronousFull);

}  // namespace Vurn::Storage
