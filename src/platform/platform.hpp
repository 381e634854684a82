#pragma once
// The native side's view of the operating system: where installed fonts live
// and how an I/O failure is reported to the page.
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux_errors.hpp"

namespace quillora_lib::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::vector<std::string> system_font_dirs() const = 0;
  virtual IoErrorClass classify_io_error(const std::error_code& error) const = 0;
};

class LinuxPlatform : public Platform {
 public:
  using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

  LinuxPlatform();  // reads the process environment
  explicit LinuxPlatform(EnvLookup env) : env_(std::move(env)) {}

  // /usr/share/fonts, /usr/local/share/fonts, the user's data folder's
  // "fonts" ($XDG_DATA_HOME, else ~/.local/share) and ~/.fonts.
  std::vector<std::string> system_font_dirs() const override;

  // By Linux errno first (system and generic categories), then by the
  // error's general condition.
  IoErrorClass classify_io_error(const std::error_code& error) const override;

 private:
  EnvLookup env_;
};

}  // namespace quillora_lib::platform
