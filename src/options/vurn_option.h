// Named string options kept between runs under the current user's
// "Software\Vurn\". Both the value names and the values are sealed with the
// station key, so the options of one machine do not open on another.
#pragma once

#include <memory>
#include <string>

#include "request/request_context.h"

namespace Vurn::Codec {
class SealKeys;
}

namespace Vurn::Options {

class IVurnOption {
 public:
  // The option's value; empty when it is missing or anything fails.
  virtual std::string Get(const std::string& name) = 0;
  // Deletes the option; failures are ignored.
  virtual void Remove(const std::string& name) = 0;
  // Creates the key if needed and writes the option; failures are ignored.
  virtual void Set(const std::string& name, const std::string& value) = 0;
  virtual ~IVurnOption() = default;
};


// Every operation opens the key for reading and writing, creating it when it
// is missing (so even Get creates it). Within a call the key is opened once
// and closed when the call ends; outside one, each operation closes it again.
class RegistryVurnOption : public IVurnOption {
 public:
  // The options of a call: sealed under the call's station key with the
  // call's keys, which must outlive this object, as must call (if not null),
  // which keeps the key open.
  RegistryVurnOption(std::string stationKey, Codec::SealKeys& keys, Request::Call* call = nullptr);
  // The options as a tool or test outside a call sees them: every operation
  // computes the station key as the station is then.
  RegistryVurnOption();
  ~RegistryVurnOption() override;

  std::string Get(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Set(const std::string& name, const std::string& value) override;

 private:
  std::string Key() const;
  std::string stationKey_;
  Codec::SealKeys* keys_;
  Request::Call* call_;
  std::unique_ptr<Codec::SealKeys> ownKeys_;
};

// An option store outside a call, made on first use (tools and tests).
std::shared_ptr<IVurnOption> OptionStore();

}  // namespace Vurn::Options
