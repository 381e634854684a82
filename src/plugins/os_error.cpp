#include "plugins/os_error.hpp"

#include <cstring>

namespace quillora_lib::plugins {

std::string os_error_text(int err) {
  char buf[256];
  // GNU strerror_r returns the message, which may not be in buf.
  const char* msg = strerror_r(err, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

std::string os_error_text(int err, const std::string& context) {
  return context + ": " + os_error_text(err);
}

std::string forbidden_path_text(const std::string& path) {
  return "forbidden path: " + path + " is not in the allowed scope";
}

}  // namespace quillora_lib::plugins
