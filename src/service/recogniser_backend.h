// The backends of vurn serve: the recogniser over its store, one database
// connection each.
#pragma once

#include <memory>
#include <string>

#include "service/decision_backend.h"

namespace Vurn::Service {

struct BackendSettings {
  std::string database;      // "sqlite:FILE" or "postgresql://..."
  std::string settingsPath;  // the settings file reports are opened with; empty: the built-in ones
};

// Checks the settings and the database once (migrating its schema), so that
// a wrong --db fails at start rather than at the first report. False with
// *error (naming no secret) when it cannot.
bool PrepareBackends(const BackendSettings& settings, std::string* error);

// One backend; it connects lazily and again after the database failed.
std::unique_ptr<DecisionBackend> MakeRecogniserBackend(const BackendSettings& settings);

}  // namespace Vurn::Service
