#include "system/processes/library_function.h"

#include "platform/system_library.h"

namespace QV::Wrapper {

bad_library::bad_library(const std::string& libraryName) : std::runtime_error(libraryName + " nao encontrada") {}

bad_function::bad_function(const std::string& functionName, const std::string& libraryName)
    : std::runtime_error("Funcao " + functionName + "nao faz parte da biblioteca " + libraryName) {}

LibraryBinding::LibraryBinding(const std::string& libraryName, const std::string& functionName, bool ansi)
    : module_(Platform::LoadSystemLibrary(libraryName)) {
  if (!module_) throw bad_library(libraryName);
  const std::string name = ansi ? functionName + "A" : functionName;
  function_ = ::GetProcAddress(module_.Get(), name.c_str());
  if (function_ == nullptr) {
    module_.Reset();
    throw bad_function(name, libraryName);
  }
}

}  // namespace QV::Wrapper
