// Drops one field of a "|"-separated record.
#pragma once

#include <string>

namespace Vurn::Codec {

// A copy of a "|"-separated record without its seventh field and the "|"
// that closes it; unchanged when the record has fewer than six "|" or the
// seventh field is empty.
std::string RemoveSeventhField(const std::string& text);

}  // namespace Vurn::Codec
