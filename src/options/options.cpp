#include "options/options.h"

namespace QV::Util {

IOptions::~IOptions() = default;

}  // namespace QV::Util
