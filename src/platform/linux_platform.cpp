/*
 * Lists the font folders and classifies I/O errors for Linux. Environment values are read through
 * the stored lookup function, so a caller can supply its own in place of getenv.
 */
#include <cstdlib>

#include "platform/platform.hpp"

namespace quillora_lib::platform {

LinuxPlatform::LinuxPlatform()
    : env_([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
      }) {}

std::vector<std::string> LinuxPlatform::system_font_dirs() const {
  std::vector<std::string> dirs{"/usr/share/fonts", "/usr/local/share/fonts"};
  auto home = env_("HOME");
  // An empty HOME counts as unset; otherwise "/.fonts" at the root would be listed.
  if (home && home->empty()) home.reset();
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  auto data = env_("XDG_DATA_HOME");
  if (data && !data->empty() && data->front() == '/')
    dirs.push_back(*data + "/fonts");
  else if (home)
    dirs.push_back(*home + "/.local/share/fonts");
  if (home) dirs.push_back(*home + "/.fonts");
  return dirs;
}

IoErrorClass LinuxPlatform::classify_io_error(const std::error_code& error) const {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    IoErrorClass by_number = platform::classify_io_error(error.value());
    // Only a definite class ends the search here; Other falls through to the portable conditions
    // below, which can also match codes of other categories. DiskFull comes from the number alone.
    if (by_number != IoErrorClass::Other) return by_number;
  }
  if (error == std::errc::no_such_file_or_directory) return IoErrorClass::LocationGone;
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    return IoErrorClass::NoPermission;
  return IoErrorClass::Other;
}

}  // namespace quillora_lib::platform
