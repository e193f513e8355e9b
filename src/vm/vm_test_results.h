// What each virtual-machine detector answers on this station, for
// diagnostics. Every detector and test is run, none stops the others.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Vurn::Vm {

using NamedAnswers = std::vector<std::pair<std::string, bool>>;

// The nine VMware tests in their order, by test name.
NamedAnswers VmWareTestResults();

// Every detector of kinds 1 to 6 in kind order, by class name.
NamedAnswers DetectorResults();

}  // namespace Vurn::Vm
