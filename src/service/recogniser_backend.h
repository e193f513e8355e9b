// The backends of vurn serve: the recogniser over its store, one database
// connection each.
#pragma once

#include <memory>
#include <string>

#include "service/decision_backend.h"
#include "vurn_report_opener.h"

namespace Vurn::Service {

struct BackendSettings {
  std::string database;            // "sqlite:FILE" or "postgresql://..."
  Server::ServerSettings settings;  // what reports are opened with
};

// Opens the database once (creating or migrating its schema), so that a
// wrong --db fails at start rather than at the first report. False with
// *error (naming no secret) when it cannot.
bool PrepareBackends(const BackendSettings& settings, std::string* error);

// One backend; it connects lazily and again after the database failed.
std::unique_ptr<DecisionBackend> MakeRecogniserBackend(const BackendSettings& settings);

}  // namespace Vurn::Service
