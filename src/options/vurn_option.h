// Named string options kept between runs under the current user's
// "Software\Vurn\". Both the value names and the values are sealed with the
// station key, so the options of one machine do not open on another.
#pragma once

#include <memory>
#include <string>

namespace Vurn {

// The slot order (Get, Remove, Set, destructor) is part of the contract.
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
// is missing (so even Get creates it), and closes it again.
class RegistryVurnOption : public IVurnOption {
 public:
  std::string Get(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Set(const std::string& name, const std::string& value) override;
};

// The process-wide option store, made on first use.
std::shared_ptr<IVurnOption> OptionStore();

}  // namespace Vurn
