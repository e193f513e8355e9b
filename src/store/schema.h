// The schema of the store and its migrations, one text for SQLite and
// PostgreSQL: the few words the two spell differently are written as
// {ID} (a key the database gives) and {WITHOUT_ROWID}.
#pragma once

#include <string>
#include <vector>

namespace Vurn::Store {

enum class Dialect { kSqlite, kPostgres };

// The statements that take a store from version - 1 to version, in order.
std::vector<std::string> MigrationStatements(Dialect dialect, int version);
int LatestSchemaVersion();

}  // namespace Vurn::Store
