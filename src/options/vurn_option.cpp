/*
 * Keeps named strings as registry values whose names and data are both sealed. Get, Remove and Set
 * take the same path: open the options key, pick the SealKeys, settle the station key, then seal
 * the name to address the value. Finding a value again therefore depends on a name sealing to the
 * same text each time under the same station key.
 */
#include "options/vurn_option.h"

#include <memory>
#include <string_view>
#include <utility>

#include "codec/seal_key.h"
#include "settings/settings.h"
#include "options/registry_access.h"
#include "options/station_key.h"
#include "platform/handles.h"
#include "platform/registry_view.h"
#include "platform/win32.h"
#include "request/request_context.h"
#include "settings/built_in_seal.h"

namespace Vurn::Options {
namespace {

using Vurn::Platform::RegistryKey;

constexpr char kOptionsKeyPath[] = "Software\\Vurn\\";

const Request::Slot kOptionsKey{"options key"};

RegistryKey CreateOptionsKey() {
  RegistryKey key;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, kOptionsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE | Vurn::Platform::kRegistryView, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS) {
    // Callers test only the handle, so a failed create must leave it null.
    key.Reset();
  }
  return key;
}

// The options key, opened (and made when missing) once per call and kept
// until the call ends, also when it does not open; without a call, for this
// operation alone (holder keeps it). Null when it does not open.
HKEY OpenOptionsKey(Request::Call* call, RegistryKey& holder) {
  if (call == nullptr) {
    holder = CreateOptionsKey();
    return holder.Get();
  }
  // There is a single options key, so the slot alone identifies it and the argument stays empty.
  return Request::OpenOnce(*call, kOptionsKey, std::string_view(), [] { return CreateOptionsKey(); });
}

}  // namespace

RegistryVurnOption::RegistryVurnOption(std::string stationKey, Codec::SealKeys& keys, Request::Call* call)
    : stationKey_(std::move(stationKey)), keys_(&keys), call_(call) {}

// The null keys_ marks an object outside a call: Key then asks for the current station key, and
// the operations fall back on ownKeys_.
RegistryVurnOption::RegistryVurnOption()
    : keys_(nullptr), call_(nullptr), ownKeys_(std::make_unique<Codec::SealKeys>(Settings::BuiltInSealParams())) {}

RegistryVurnOption::~RegistryVurnOption() { stationKey_.assign(stationKey_.size(), '\0'); }

std::string RegistryVurnOption::Key() const { return keys_ != nullptr ? stationKey_ : CurrentStationKey(); }

std::string RegistryVurnOption::Get(const std::string& name) {
  RegistryKey holder;
  const HKEY key = OpenOptionsKey(call_, holder);
  if (key == nullptr) return std::string();
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  const std::string stationKey = Key();
  // The name is sealed again for the lookup, since the plain name never appears in the registry.
  const std::string sealed = QueryRegistryText(key, keys.Seal(name, stationKey), RegistryTextTypes::kStringsOnly);
  if (sealed.empty()) return std::string();
  return keys.Open(sealed, stationKey);
}

void RegistryVurnOption::Remove(const std::string& name) {
  RegistryKey holder;
  const HKEY key = OpenOptionsKey(call_, holder);
  if (key == nullptr) return;
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  ::RegDeleteValueA(key, keys.Seal(name, Key()).c_str());
}

void RegistryVurnOption::Set(const std::string& name, const std::string& value) {
  RegistryKey holder;
  const HKEY key = OpenOptionsKey(call_, holder);
  if (key == nullptr) return;
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  // Taken once for both the name and the value. Outside a call each use of Key computes it again,
  // and a station renamed in between would leave the two sealed under different keys.
  const std::string stationKey = Key();
  const std::string sealed = keys.Seal(value, stationKey);
  // Written as a usual string value, with its terminating NUL.
  ::RegSetValueExA(key, keys.Seal(name, stationKey).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sealed.c_str()), static_cast<DWORD>(sealed.size() + 1));
}

std::shared_ptr<IVurnOption> OptionStore() {
  static const std::shared_ptr<IVurnOption> store = std::make_shared<RegistryVurnOption>();
  return store;
}

}  // namespace Vurn::Options
