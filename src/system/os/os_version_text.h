// The running Windows system's detailed version.
#pragma once

#include <string>

namespace Vurn::System {

// "platform.major.minor.build.spMajor.spMinor.productType.suiteMask"; on a
// system that accepts only the short version structure the last three hold
// 0, the first byte of the service-pack text (signed) and 0. Empty when the
// system does not answer.
std::string GetOsVersionText();

}  // namespace Vurn::System
