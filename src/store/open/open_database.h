// Opens the store a URL names, whichever database stands behind it.
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace Vurn::Storage {

// "sqlite:FILE" (with "?synchronous=normal" at the end: commits wait only
// for the log's order, not the disk), "postgresql://..." or "postgres://...".
// Throws StoreFailure with a one-line message that names no password.
std::unique_ptr<Database> OpenDatabase(const std::string& url);

}  // namespace Vurn::Storage
