// The public store type's destructor, which every database overrides.
#include "store/store.h"

namespace Vurn::Recognition {

Store::~Store() = default;

}  // namespace Vurn::Recognition
