#include "options/vurn_option.h"

#include "codec/seal_key.h"
#include "settings/settings.h"
#include "options/registry_access.h"
#include "options/station_key.h"
#include "platform/handles.h"
#include "platform/registry_view.h"
#include "platform/win32.h"
#include "settings/built_in_seal.h"

namespace Vurn::Options {
namespace {

using Vurn::Platform::RegistryKey;

constexpr char kOptionsKeyPath[] = "Software\\Vurn\\";

bool OpenOptionsKey(RegistryKey& key) {
  return ::RegCreateKeyExA(HKEY_CURRENT_USER, kOptionsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE | Vurn::Platform::kRegistryView, nullptr, key.Receive(),
                           nullptr) == ERROR_SUCCESS;
}

}  // namespace

RegistryVurnOption::RegistryVurnOption(std::string stationKey, Codec::SealKeys& keys)
    : stationKey_(std::move(stationKey)), keys_(&keys) {}

RegistryVurnOption::RegistryVurnOption()
    : keys_(nullptr), ownKeys_(std::make_unique<Codec::SealKeys>(Settings::BuiltInSealParams())) {}

RegistryVurnOption::~RegistryVurnOption() { stationKey_.assign(stationKey_.size(), '\0'); }

std::string RegistryVurnOption::Key() const { return keys_ != nullptr ? stationKey_ : CurrentStationKey(); }

std::string RegistryVurnOption::Get(const std::string& name) {
  RegistryKey key;
  if (!OpenOptionsKey(key)) return std::string();
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  const std::string stationKey = Key();
  const std::string sealed = QueryRegistryText(key.Get(), keys.Seal(name, stationKey), RegistryTextTypes::kStringsOnly);
  if (sealed.empty()) return std::string();
  return keys.Open(sealed, stationKey);
}

void RegistryVurnOption::Remove(const std::string& name) {
  RegistryKey key;
  if (!OpenOptionsKey(key)) return;
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  ::RegDeleteValueA(key.Get(), keys.Seal(name, Key()).c_str());
}

void RegistryVurnOption::Set(const std::string& name, const std::string& value) {
  RegistryKey key;
  if (!OpenOptionsKey(key)) return;
  Codec::SealKeys& keys = keys_ != nullptr ? *keys_ : *ownKeys_;
  const std::string stationKey = Key();
  const std::string sealed = keys.Seal(value, stationKey);
  // Written as a usual string value, with its terminating NUL.
  ::RegSetValueExA(key.Get(), keys.Seal(name, stationKey).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sealed.c_str()), static_cast<DWORD>(sealed.size() + 1));
}

std::shared_ptr<IVurnOption> OptionStore() {
  static const std::shared_ptr<IVurnOption> store = std::make_shared<RegistryVurnOption>();
  return store;
}

}  // namespace Vurn::Options
