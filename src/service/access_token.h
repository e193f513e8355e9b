// The bearer token every route but the health check asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vurn::Service {

class AccessToken {
 public:
  // Reads the token from a file: its first line, surrounding blanks removed.
  // Nothing when the file cannot be read or holds no token (*error says
  // which, never the token).
  static std::optional<AccessToken> FromFile(const std::string& path, std::string* error);
  static std::optional<AccessToken> FromText(std::string_view text, std::string* error);

  // Whether an Authorization header value is "Bearer <the token>". The time
  // taken does not depend on where the texts differ nor on their lengths.
  bool Admits(std::string_view authorization) const;

 private:
  explicit AccessToken(std::string digest) : digest_(std::move(digest)) {}
  std::string digest_;  // SHA-256 of the token: the token itself is not kept
};

// The first 16 hex digits of the SHA-256 of bytes: how the logs name a
// report, a key or a token without holding it.
std::string ShortDigest(std::string_view bytes);
// The whole SHA-256 of bytes in hex: what an idempotency key's report is
// known by.
std::string ReportDigest(std::string_view bytes);

}  // namespace Vurn::Service
