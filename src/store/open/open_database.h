// Opens the store a URL names, whichever database stands behind it.
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace Vurn::Store {

// "sqlite:FILE", optionally with "?synchronous=normal" (commits wait only
// for the log's order, not the disk), "busy_timeout=MS" (how long a writer
// waits for another's lock; 5000) and "max_pages=N" (the file's largest
// size in pages, beyond which the store is full), joined by '&';
// "postgresql://..." or "postgres://..." (a libpq URI). Throws StoreFailure
// with a one-line message that names no password.
std::unique_ptr<Database> OpenDatabase(const std::string& url);

}  // namespace Vurn::Store
