// What one call has found out about the station, as values: the run's header
// and one value per gene. Text is made of them only at the edges, where the
// DNA and the report are written.
#pragma once

#include <cstdint>
#include <string>

namespace Vurn::Genes {

class StationCall;

struct StationFacts {
  // The header: from the run options and the call.
  std::string optionMode;     // the run options' mode, which enters every digest of the report
  std::string runTime;        // the local time the run options were made at
  std::string dnaPassword;    // what the DNA is sealed under
  std::string callMode;       // the pipeline's mode of the call
  std::string requestFields;  // the caller's request fields (field 50)
  std::int32_t flags = 0;     // the run's flags: the network key's, and the parts of the run's digest

  // The genes, in the order the DNA writes them.
  std::string stationKey;                 // field 1
  std::string networkKey;                 // field 28
  std::string stationNumber;              // of the state file; in no field of the report
  std::string diskSerialChecksum;         // of the disk serial
  std::string burnedInMacsChecksum;       // of the burned-in MAC list
  std::string cpuidChecksum;              // of the CPUID text without its seventh field
  std::string windowsFolderTimeChecksum;  // of the Windows folder's write time
  std::string runPartsDigest;             // the hardware digest of the parts the run's flags name
  std::string allPartsDigest;             // of every part (field 45)
  std::string uuidCpuidDiskVmDigest;      // of UUID, CPUID, disk serial and VM kind (field 46)
  std::string boardFolderDiskVmDigest;    // of board, folder time, disk serial and VM kind (field 47)
  std::string libraryVersion;             // field 2 after its "E"
  std::string environmentCode;            // field 56
  std::string browserFileName;            // the browser's executable without folder and extension
  std::string browserCode;                // field 36, first part
  std::string browserVersion;             // field 36, second part
  std::string windowsVersion;             // field 35
  std::string hasBattery;                 // "1" or "0"
};

// Fills the genes of facts for the call, in the DNA's order. The header must
// be set: the network key and the station number follow the option mode, the
// network key and the run's digest the flags.
void FillGenes(StationCall& call, StationFacts& facts);

// The library's own version text.
extern const char kLibraryVersion[];

}  // namespace Vurn::Genes
