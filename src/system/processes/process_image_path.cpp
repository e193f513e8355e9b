#include "system/processes/process_image_path.h"

#include "request/request_context.h"
#include "system/processes/process_image_reader.h"

namespace QV::System {

std::string GetProcessImagePath(std::uint32_t pid) {
  // The idle process has no image; nothing is opened for it.
  if (pid == 0) return std::string();
  static const Vurn::Request::Slot kPaths{"process image path"};
  return Vurn::Request::Once(kPaths, std::to_string(pid), [pid] {
    try {
      const Detail::ImagePathReader reader = Detail::BindImagePathReader();
      char buffer[260];
      Detail::ReadProcessImagePath(reader, pid, buffer, sizeof buffer);
      return std::string(buffer);
    } catch (const Wrapper::bad_library&) {
    } catch (const Wrapper::bad_function&) {
    }
    return std::string();
  });
}

}  // namespace QV::System
