/*
 * Loads a system library and looks up one function in it, reporting either failure as an exception
 * that names what is missing.
 */
#include "system/processes/library_function.h"

#include "request/call_libraries.h"

namespace Vurn::System {

bad_library::bad_library(const std::string& libraryName) : std::runtime_error(libraryName + " nao encontrada") {}

bad_function::bad_function(const std::string& functionName, const std::string& libraryName)
    : std::runtime_error("Funcao " + functionName + "nao faz parte da biblioteca " + libraryName) {}

// The initialiser of module_ hands own_ to the loader, so own_ must stay declared before module_
// in the class.
LibraryBinding::LibraryBinding(const std::string& libraryName, const std::string& functionName, bool ansi,
                               Vurn::Request::Call* call)
    : module_(Vurn::Request::LoadSystemLibraryForCall(call, libraryName, own_)) {
  if (module_ == nullptr) throw bad_library(libraryName);
  const std::string name = ansi ? functionName + "A" : functionName;
  static const Vurn::Request::Slot kFunctions{"bound function"};
  // The key joins library and final name, as in "version.dll!VerQueryValueA", so equal function
  // names in different libraries stay apart.
  function_ = Vurn::Request::Once(call, kFunctions, libraryName + "!" + name,
                                  [&] { return ::GetProcAddress(module_, name.c_str()); });
  if (function_ == nullptr) {
    own_.Reset();
    module_ = nullptr;
    throw bad_function(name, libraryName);
  }
}

}  // namespace Vurn::System
