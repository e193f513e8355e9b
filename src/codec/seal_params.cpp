#include "codec/seal_params.h"

#include "codec/settings.h"

namespace Vurn {

SealParams BuiltInSealParams() {
  return SealParams{Settings::SealMarker(), Settings::SealIv()};
}

}  // namespace Vurn
