// Test vectors for servers (docs/test-vectors/): the golden cases of a
// manifest, made as golden reports are, plus reports damaged from them in
// the ways a server meets, each with what the opener gives for it.
#pragma once

#include <string>
#include <vector>

namespace Golden {

// The text of vectors.json for the manifest: every case (opened as it is)
// and every entry of its "damaged" list. Throws std::runtime_error when a
// vector does not open to the status the manifest names for it.
std::string WriteVectors(const std::string& manifestPath, const std::string& sourceDir);

// Remakes the vectors and names each one whose report or expected object
// differs from the vectors file.
std::vector<std::string> CompareVectors(const std::string& manifestPath, const std::string& vectorsPath,
                                        const std::string& sourceDir);

}  // namespace Golden
