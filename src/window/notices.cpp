/*
 * Builds the notices path, confirms that it is a regular file and hands it to the opener, turning
 * the opener's standard exceptions into false.
 */
#include "window/notices.hpp"

#include <sys/stat.h>

#include <exception>

namespace quillora_lib::window {

bool open_source_notices(const std::optional<std::string>& resource_dir, const PathOpener& open) {
  if (!resource_dir || resource_dir->empty() || !open) return false;
  std::string path = *resource_dir;
  // Accepts the folder with or without a trailing slash.
  if (path.back() != '/') path.push_back('/');
  path += kNoticesFile;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  try {
    return open(path);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quillora_lib::window
