// The station's registry hives with typed values.
#pragma once

namespace Sim {

struct RegistryState {};

}  // namespace Sim
