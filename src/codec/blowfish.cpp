// OpenSSL 3 marks the low-level Blowfish calls deprecated; they are the
// calls whose output the server expects, so they stay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "codec/blowfish.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "codec/seal_params.h"
#include "request/request_context.h"

namespace Vurn {
namespace {

constexpr std::size_t kIvSize = 8;
constexpr int kMaxKeyBytes = (BF_ROUNDS + 2) * 4;  // BF_set_key ignores the rest

// A key schedule, wiped when it goes.
class Schedule : public Request::Kept {
 public:
  Schedule(const char* keyText, int keyLength) {
    // An empty key still needs one readable byte behind the pointer.
    static const unsigned char kNoKey[1] = {0};
    BF_set_key(&key_, keyLength, keyLength > 0 ? reinterpret_cast<const unsigned char*>(keyText) : kNoKey);
  }
  ~Schedule() override { OPENSSL_cleanse(&key_, sizeof key_); }
  const BF_KEY* Get() const { return &key_; }

 private:
  BF_KEY key_;
};

const Request::Slot kSchedules{"Blowfish key schedule"};

// The schedule of the key: made once per call and kept, wiped, until the
// call ends; outside a call (or when it cannot be kept) made for this use
// alone into own. Null when it cannot be allocated.
const BF_KEY* ScheduleOf(const char* keyText, int keyLength, std::unique_ptr<Schedule>& own) {
  const std::string_view key(keyText, static_cast<std::size_t>(keyLength));
  if (auto* kept = dynamic_cast<Schedule*>(Request::Find(kSchedules, key))) return kept->Get();
  own.reset(new (std::nothrow) Schedule(keyText, keyLength));
  if (!own || !Request::InCall()) return own ? own->Get() : nullptr;
  try {
    return static_cast<Schedule*>(Request::Keep(kSchedules, key, std::move(own)))->Get();
  } catch (const std::bad_alloc&) {
    // Keep released it: made again for this use alone.
    own.reset(new (std::nothrow) Schedule(keyText, keyLength));
    return own ? own->Get() : nullptr;
  }
}

bool Transform(unsigned char* buffer, std::size_t length, const char* keyText,
               const std::string& iv, int direction) {
  if (buffer == nullptr || length == 0 || keyText == nullptr || iv.size() != kIvSize) return false;

  // Counted here, bounded, rather than with strlen: BF_set_key takes an int.
  int keyLength = 0;
  while (keyLength < kMaxKeyBytes && keyText[keyLength] != '\0') ++keyLength;

  std::unique_ptr<Schedule> own;
  const BF_KEY* schedule = ScheduleOf(keyText, keyLength, own);
  if (schedule == nullptr) return false;

  unsigned char feedback[kIvSize];
  std::memcpy(feedback, iv.data(), kIvSize);
  int position = 0;
  // BF_cfb64_encrypt counts in long, 32 bits on Windows; the register and
  // position carry the stream on from one piece to the next.
  while (length > 0) {
    const std::size_t piece = length < static_cast<std::size_t>(LONG_MAX) ? length : LONG_MAX;
    BF_cfb64_encrypt(buffer, buffer, static_cast<long>(piece), schedule, feedback,
                     &position, direction);
    buffer += piece;
    length -= piece;
  }
  OPENSSL_cleanse(feedback, sizeof feedback);
  return true;
}

}  // namespace

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv) {
  return Transform(buffer, length, keyText, iv, BF_ENCRYPT);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText,
                     const std::string& iv) {
  return Transform(buffer, length, keyText, iv, BF_DECRYPT);
}

bool BlowfishEncrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishEncrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

bool BlowfishDecrypt(unsigned char* buffer, std::size_t length, const char* keyText) {
  return BlowfishDecrypt(buffer, length, keyText, BuiltInSealParams().iv);
}

}  // namespace Vurn
