/*
 * Sorts errno values into the classes shown to the page with one switch; numbers without a case, 0
 * included, end up as Other.
 */
#include "platform/linux_errors.hpp"

#include <cerrno>

namespace quillora_lib::platform {

IoErrorClass classify_io_error(int os_error) {
  switch (os_error) {
    case ENOSPC:
    case EDQUOT:
      return IoErrorClass::DiskFull;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      return IoErrorClass::LocationGone;
    case EACCES:
    case EPERM:
    case EROFS:
      return IoErrorClass::NoPermission;
    default:
      return IoErrorClass::Other;
  }
}

}  // namespace quillora_lib::platform
