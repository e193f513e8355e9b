// Cuts a text into pieces at a separator. All text is single bytes; nothing
// is converted between character sets.
#pragma once

#include <string>
#include <vector>

namespace Vurn::Codec {

// Cuts text at every occurrence of the whole separator string. Empty pieces
// between separators are kept only with keepEmpty; an empty rest after the
// last separator is never kept. An empty separator gives the whole text as
// the one piece. out is cleared first.
void SplitText(const std::string& text, const std::string& separator, bool keepEmpty,
               std::vector<std::string>& out);
std::vector<std::string> SplitText(const std::string& text, const std::string& separator,
                                   bool keepEmpty);

}  // namespace Vurn::Codec
