/*
 * Looks up one process's executable path through the shared reader, keeps the answer per process
 * id within a call, and turns a missing library or function into the empty text.
 */
#include "system/processes/process_image_path.h"

#include "system/processes/process_image_reader.h"

namespace Vurn::System {

std::string GetProcessImagePath(std::uint32_t pid, Vurn::Request::Call* call) {
  // The idle process has no image; nothing is opened for it.
  if (pid == 0) return std::string();
  static const Vurn::Request::Slot kPaths{"process image path"};
  // Keyed by the id, so each process asked about has its own answer.
  return Vurn::Request::Once(call, kPaths, std::to_string(pid), [pid, call] {
    try {
      const Detail::ImagePathReader reader = Detail::BindImagePathReader(call);
      char buffer[260];
      Detail::ReadProcessImagePath(reader, pid, buffer, sizeof buffer);
      return std::string(buffer);
    } catch (const bad_library&) {
    } catch (const bad_function&) {
    }
    return std::string();
  });
}

}  // namespace Vurn::System
