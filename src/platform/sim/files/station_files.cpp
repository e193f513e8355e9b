// The station's files: the registration of the simulated version services
// and of the files profile section, beside the files model that every
// station is built with, so that they are linked whenever a station is.
#include "platform/sim/files/station_files.h"

#include "platform/sim/files/profile_files.h"
#include "platform/sim/files/sim_files.h"
#include "platform/sim/files/sim_version.h"
#include "platform/sim/station.h"

namespace Vurn::Platform::Sim {

FileState::FileState() = default;

namespace {

// The folder the default registry names as the shell's common application
// data ("Common AppData"), there on every desktop: state files go beneath it.
void FillDefaultFolders(Station& station) {
  FileEntry& folder = station.files.entries[FileKey("C:\\ProgramData")];
  folder.directory = true;
  folder.lastWriteTime = 129330144000000000ull;  // 2010-10-31 16:00:00 UTC
}

const DefaultFillerRegistration kDefaultFolders(&FillDefaultFolders);
const ProfileSectionRegistration kFilesSection("files", &LoadFilesSection);
const ExportRegistration kVersionInfoSize("version.dll", "GetFileVersionInfoSizeA",
                                          AsFarProc(&SimGetFileVersionInfoSizeA));
const ExportRegistration kVersionInfo("version.dll", "GetFileVersionInfoA", AsFarProc(&SimGetFileVersionInfoA));
const ExportRegistration kVerQueryValue("version.dll", "VerQueryValueA", AsFarProc(&SimVerQueryValueA));

}  // namespace
}  // namespace Vurn::Platform::Sim
