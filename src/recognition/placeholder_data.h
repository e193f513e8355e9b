// The text of data/placeholders.txt, built into the library (its source is
// generated from the file by tools/embed_text.py).
#pragma once

namespace Vurn::Recognition {

extern const char kPlaceholderData[];

}  // namespace Vurn::Recognition
