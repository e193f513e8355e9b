// The store in a PostgreSQL database (15 or later), through libpq.
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace Vurn::Store {

// uri: a libpq connection URI; the database must exist. Many processes may
// share it: each decision locks the values it reads (advisory locks for the
// transaction) and the station rows it changes.
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& uri);

}  // namespace Vurn::Store
