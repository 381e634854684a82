#include <cerrno>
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

FileErrorKind LinuxPlatform::classify_io_error(const std::error_code& error) const {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    switch (error.value()) {
      case ENOSPC:
      case EDQUOT: return FileErrorKind::DiskFull;
      case ENOENT:
      case ENOTDIR:
      case ENODEV:
      case ENXIO: return FileErrorKind::LocationGone;
      case EACCES:
      case EPERM:
      case EROFS: return FileErrorKind::NoPermission;
      default: break;
    }
  }
  if (error == std::errc::no_such_file_or_directory) return FileErrorKind::LocationGone;
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    return FileErrorKind::NoPermission;
  return FileErrorKind::Other;
}

}  // namespace quillora_lib::platform
