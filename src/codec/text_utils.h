// Small text helpers shared by the options, genes and report code. All text
// is single bytes; nothing is converted between character sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vurn {

// Reads an unsigned 32-bit number: base 16 when the text is longer than two
// characters and starts with "0x" (lower-case x only), base 10 otherwise.
// Leading white space and a sign are accepted, reading stops at the first
// character that is no digit, a minus negates modulo 2^32, a value too large
// for 32 bits gives 0xFFFFFFFF, and null or digit-less text gives 0.
std::uint32_t ParseUnsigned(const char* text);

// Cuts text at every occurrence of the whole separator string. Empty pieces
// between separators are kept only with keepEmpty; an empty rest after the
// last separator is never kept. An empty separator gives the whole text as
// the one piece. out is cleared first.
void SplitText(const std::string& text, const std::string& separator, bool keepEmpty,
               std::vector<std::string>& out);
std::vector<std::string> SplitText(const std::string& text, const std::string& separator,
                                   bool keepEmpty);

// A copy of a "|"-separated record without its seventh field and the "|"
// that closes it; unchanged when the record has fewer than six "|" or the
// seventh field is empty.
std::string RemoveSeventhField(const std::string& text);

}  // namespace Vurn
