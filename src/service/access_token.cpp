/*
 * Checks the bearer token of a request against one taken from a token file. Only the SHA-256
 * digest of the expected token is kept, and Admits hashes what it is given and compares the two
 * digests. The same hash, written as hex, also gives a digest of any bytes and a short form of it.
 */
#include "service/access_token.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>

namespace Vurn::Service {
namespace {

std::string Sha256(std::string_view bytes) {
  unsigned char out[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<AccessToken> AccessToken::FromText(std::string_view text, std::string* error) {
  const auto lineEnd = text.find('\n');
  // With no newline lineEnd is npos and the whole text is taken. Later lines are ignored, so a
  // blank first line is an error even if a token follows.
  const std::string_view token = Trim(text.substr(0, lineEnd));
  if (token.empty()) {
    *error = "the token file holds no token";
    return std::nullopt;
  }
  // The lower bound 0x21 also refuses a blank inside the token.
  for (unsigned char c : token) {
    if (c < 0x21 || c > 0x7e) {
      *error = "the token holds a character that an Authorization header cannot carry";
      return std::nullopt;
    }
  }
  if (token.size() < 16) {
    *error = "the token is shorter than 16 characters";
    return std::nullopt;
  }
  return AccessToken(Sha256(token));
}

std::optional<AccessToken> AccessToken::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the token file " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str(), error);
}

bool AccessToken::Admits(std::string_view authorization) const {
  constexpr std::string_view kScheme = "Bearer ";
  bool schemeOk = authorization.size() >= kScheme.size();
  for (std::size_t i = 0; schemeOk && i < kScheme.size(); ++i) {
    // The scheme is case-insensitive.
    const char a = static_cast<char>(authorization[i] | (i < 6 ? 0x20 : 0));
    // Setting bit 0x20 folds the six letters to lower case; the seventh character, the space, must
    // match as it stands.
    const char b = static_cast<char>(kScheme[i] | (i < 6 ? 0x20 : 0));
    schemeOk = a == b;
  }
  const std::string_view given = schemeOk ? Trim(authorization.substr(kScheme.size())) : std::string_view();
  // Comparing digests gives equal-length inputs to the constant-time compare.
  const std::string digest = Sha256(given);
  // The compare stands first so that it runs even when the scheme is wrong.
  return CRYPTO_memcmp(digest.data(), digest_.data(), digest.size()) == 0 && schemeOk;
}

std::string ShortDigest(std::string_view bytes) { return ReportDigest(bytes).substr(0, 16); }

std::string ReportDigest(std::string_view bytes) {
  constexpr const char* hex = "0123456789abcdef";
  const std::string digest = Sha256(bytes);
  std::string out;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Unsigned, so that 0xA7 indexes 10 and 7 and gives "a7"; a negative char would index before
    // the table.
    const auto b = static_cast<unsigned char>(digest[i]);
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace Vurn::Service
