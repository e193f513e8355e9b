/*
 * Fills a ServerSettings from the Settings accessors, one member each; a member not assigned here
 * keeps its default.
 */
#include "server/built_in_settings.h"

#include "settings/settings.h"

namespace Vurn::Server {

ServerSettings BuiltInSettings() {
  ServerSettings s;
  s.sealMarker = Settings::SealMarker();
  s.sealIv = Settings::SealIv();
  s.reportKey = Settings::ReportKey();
  s.hostKey = Settings::HostKey();
  return s;
}

}  // namespace Vurn::Server
