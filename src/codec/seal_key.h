// A key to seal and open texts with: the Blowfish schedule of one key text,
// made once when the key is made and wiped when it goes, together with the
// marker and initialisation vector it is used with. SealKeys keeps the keys
// its owner has used, so that each key text is scheduled once for as long
// as the owner lives (one call of the library, one opener).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Vurn::Codec {

// The constants a sealed text is made and opened with. The library uses the
// built-in ones (settings/built_in_seal.h); the server side opens reports
// with those of a settings file.
struct SealParams {
  std::string marker;  // 4 bytes, put before every plaintext and checked on opening
  std::string iv;      // 8 bytes, the cipher-feedback start value
};

class SealKey {
 public:
  // The key is the bytes of keyText up to its first NUL (only the first 72
  // count). Valid() is false when the schedule could not be allocated.
  SealKey(std::string_view keyText, SealParams params);
  ~SealKey();
  SealKey(const SealKey&) = delete;
  SealKey& operator=(const SealKey&) = delete;

  bool Valid() const { return schedule_ != nullptr; }
  const SealParams& Params() const { return params_; }

  // Blowfish CFB-64 in place, the feedback register starting from the
  // initialisation vector. False, with the buffer untouched, for a null
  // buffer, a zero length, an invalid key or an initialisation vector that
  // is not 8 bytes.
  bool Encrypt(unsigned char* buffer, std::size_t length) const;
  bool Decrypt(unsigned char* buffer, std::size_t length) const;

 private:
  struct Schedule;
  std::unique_ptr<Schedule> schedule_;
  SealParams params_;
};

// The keys of one owner, by key text, all with the same marker and vector.
class SealKeys {
 public:
  explicit SealKeys(SealParams params);
  ~SealKeys();
  SealKeys(const SealKeys&) = delete;
  SealKeys& operator=(const SealKeys&) = delete;

  // The key of keyText (up to its first NUL), made on first use and kept;
  // null when it cannot be allocated. What a failed keep leaves is made
  // into scratch for this one use.
  const SealKey* For(std::string_view keyText, std::unique_ptr<SealKey>& scratch);

  // SealText and OpenText under the kept key of keyText.
  std::string Seal(const std::string& plaintext, std::string_view keyText);
  std::string Open(const std::string& sealed, std::string_view keyText);

  const SealParams& Params() const { return params_; }

 private:
  SealParams params_;
  // The key texts are wiped when the owner ends.
  std::map<std::string, std::unique_ptr<SealKey>, std::less<>> keys_;
};

// Blowfish in 64-bit cipher-feedback mode, in place, as OpenSSL's
// BF_cfb64_encrypt computes it, under a key scheduled for this one use: the
// feedback register starts from the initialisation vector on every call,
// with a byte position of 0. The key is the bytes of keyText up to its NUL
// (only the first 72 count). The iv must be 8 bytes (settings/built_in_seal.h
// has the built-in one). False, with the buffer untouched, for a null buffer
// or key, a zero length, a wrong iv size or a failed allocation of the key
// schedule.
bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv);
bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText, const std::string& iv);

}  // namespace Vurn::Codec
