/*
 * Pairs the settings' marker and start value for sealing and opening.
 */
#include "codec/seal_params.h"

#include "settings/settings.h"

namespace Vurn {

SealParams BuiltInSealParams() {
  return SealParams{Settings::SealMarker(), Settings::SealIv()};
}

}  // namespace Vurn
