/*
 * Turns a version resource into one run of bytes and finds values in such a run again. For
 * building, BuildRoot shapes a Node tree from the strings and translations, and Write lays it out
 * depth first. Reading builds no tree: ReadNode decodes one node into a NodeView, checked against
 * a limit, and FindVersionValue steps along siblings and down one level per path part. Both sides
 * align offsets from the start of the block, so their layout rules must change together.
 */
#include "platform/sim/files/version_block.h"

#include <cstring>
#include <map>

#include "platform/sim/processes/api_process.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {
namespace {

constexpr std::size_t kHeaderSize = 6;

// Rounds up to a multiple of 4: 21 becomes 24, and 24 stays.
std::size_t Align4(std::size_t offset) { return (offset + 3) & ~static_cast<std::size_t>(3); }

struct Node {
  std::string key;
  std::uint16_t type = 0;
  std::vector<std::uint8_t> value;
  // Write copies this into the header and does not derive it from value, so code that fills value
  // must set it too.
  std::uint16_t valueLength = 0;
  std::vector<Node> children;
};

// Overwrites two bytes that must already exist, low byte first; bits above the 16th are dropped.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void Pad(std::vector<std::uint8_t>& out) { out.resize(Align4(out.size()), 0); }

// The header is reserved first and filled last, because the length is known only once the children
// are written. For "ProductVersion" with "8.0", 6 header bytes, 14 of key and a NUL make 21,
// padded to 24; the 4 value bytes bring the length to 28.
void Write(const Node& node, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + kHeaderSize, 0);
  out.insert(out.end(), node.key.begin(), node.key.end());
  out.push_back(0);
  Pad(out);
  out.insert(out.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    // Padding goes before a child, not after the last one, so a node's length leaves out trailing
    // padding and the reader has to realign.
    Pad(out);
    Write(child, out);
  }
  PutWord(out, start, out.size() - start);
  PutWord(out, start + 2, node.valueLength);
  PutWord(out, start + 4, node.type);
}

Node TextNode(const std::string& key, const std::string& text) {
  Node node;
  node.key = key;
  node.type = 1;
  if (!text.empty()) {
    node.value.assign(text.begin(), text.end());
    node.value.push_back(0);
    node.valueLength = static_cast<std::uint16_t>(node.value.size());
  }
  return node;
}

Node BuildRoot(const VersionResource& resource) {
  Node root;
  root.key = "VS_VERSION_INFO";
  VS_FIXEDFILEINFO fixed;
  std::memset(&fixed, 0, sizeof fixed);
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&fixed);
  root.value.assign(bytes, bytes + sizeof fixed);
  root.valueLength = sizeof fixed;

  // "\StringFileInfo\<table>\<name>" -> tables in key order.
  std::map<std::string, Node> tables;
  for (const auto& kv : resource.strings) {
    std::vector<std::string> parts;
    std::string part;
    // The added backslash closes the last part, and empty parts are dropped, so the leading
    // backslash does no harm.
    for (char c : kv.first + "\\") {
      if (c != '\\') {
        part += c;
      } else if (!part.empty()) {
        parts.push_back(part);
        part.clear();
      }
    }
    if (parts.size() != 3 || Lower(parts[0]) != "stringfileinfo") continue;
    Node& table = tables[parts[1]];
    table.key = parts[1];
    table.type = 1;
    table.children.push_back(TextNode(parts[2], kv.second));
  }
  Node stringInfo;
  stringInfo.key = "StringFileInfo";
  stringInfo.type = 1;
  for (auto& kv : tables) stringInfo.children.push_back(std::move(kv.second));
  root.children.push_back(std::move(stringInfo));

  Node translation;
  translation.key = "Translation";
  for (const auto& pair : resource.translations) {
    // 0x0409 and 0x04b0 are stored as the bytes 09 04 b0 04.
    for (std::uint16_t word : {pair.first, pair.second}) {
      translation.value.push_back(static_cast<std::uint8_t>(word & 0xFF));
      translation.value.push_back(static_cast<std::uint8_t>(word >> 8));
    }
  }
  translation.valueLength = static_cast<std::uint16_t>(translation.value.size());
  Node varInfo;
  varInfo.key = "VarFileInfo";
  varInfo.type = 1;
  varInfo.children.push_back(std::move(translation));
  root.children.push_back(std::move(varInfo));
  return root;
}

// Offsets count from the start of the block, not of the node, and end is one past its last byte.
struct NodeView {
  std::size_t end = 0;
  std::string key;
  std::size_t valueOffset = 0;
  std::size_t valueLength = 0;
  std::size_t childrenBegin = 0;
};

std::size_t Word(const std::uint8_t* block, std::size_t at) {
  return static_cast<std::size_t>(block[at]) | (static_cast<std::size_t>(block[at + 1]) << 8);
}

// Reads the node at `at`, which must end at or before limit.
bool ReadNode(const std::uint8_t* block, std::size_t limit, std::size_t at, NodeView* node) {
  if (at + kHeaderSize > limit) return false;
  const std::size_t length = Word(block, at);
  // The lower bound also keeps the sibling walk in FindVersionValue moving forward.
  if (length < kHeaderSize || at + length > limit) return false;
  node->end = at + length;
  const std::size_t keyBegin = at + kHeaderSize;
  const void* nul = std::memchr(block + keyBegin, 0, node->end - keyBegin);
  if (nul == nullptr) return false;
  const std::size_t keyEnd = static_cast<const std::uint8_t*>(nul) - block;
  node->key.assign(reinterpret_cast<const char*>(block + keyBegin), keyEnd - keyBegin);
  node->valueLength = Word(block, at + 2);
  node->valueOffset = Align4(keyEnd + 1);
  if (node->valueLength == 0) {
    // A node may stop right after its key: with end 9 the aligned offset would be 12, so it is
    // pulled back to 9.
    if (node->valueOffset > node->end) node->valueOffset = node->end;
  } else if (node->valueOffset + node->valueLength > node->end) {
    return false;
  }
  node->childrenBegin = Align4(node->valueOffset + node->valueLength);
  return true;
}

}  // namespace

std::vector<std::uint8_t> VersionBlockOf(const VersionResource& resource) {
  if (!resource.block.empty()) return resource.block;
  std::vector<std::uint8_t> block;
  Write(BuildRoot(resource), block);
  return block;
}

std::size_t VersionBlockLength(const std::uint8_t* block, std::size_t size) {
  NodeView root;
  if (block == nullptr || !ReadNode(block, size, 0, &root)) return 0;
  return root.end;
}

bool FindVersionValue(const std::uint8_t* block, std::size_t size, const std::string& subBlock,
                      std::size_t* valueOffset, std::size_t* valueLength) {
  NodeView node;
  if (!ReadNode(block, size, 0, &node)) return false;
  std::string part;
  // Runs one step past the text so that the last part is looked up without a closing backslash.
  for (std::size_t i = 0; i <= subBlock.size(); ++i) {
    if (i < subBlock.size() && subBlock[i] != '\\') {
      part += subBlock[i];
      continue;
    }
    if (part.empty()) continue;
    const std::string wanted = Lower(part);
    part.clear();
    bool found = false;
    for (std::size_t at = node.childrenBegin; at < node.end;) {
      NodeView child;
      // A malformed child ends the walk, since its length cannot be used to find the next one.
      if (!ReadNode(block, node.end, at, &child)) break;
      if (Lower(child.key) == wanted) {
        node = child;
        found = true;
        break;
      }
      at = Align4(child.end);
    }
    if (!found) return false;
  }
  *valueOffset = node.valueOffset;
  *valueLength = node.valueLength;
  return true;
}

}  // namespace Vurn::Platform::Sim
