#pragma once
// The application's configuration record, fixed when the program is built.
// Read once at start-up, before any window exists; nothing writes it later.
#include <optional>
#include <string>
#include <vector>

namespace quillora_lib::config {

struct SemVer {
  unsigned long major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]" strictly (no leading zeros, no
// missing parts); nothing when the text is not a semantic version.
std::optional<SemVer> parse_semver(const std::string& text);

struct Rgba {
  unsigned char r, g, b, a;
};

struct WindowConfig {
  std::string label;
  std::string page;  // path in the embedded assets
  std::string title;
  int width = 0, height = 0;
  std::optional<int> min_width, min_height;
  bool centered = true;
  Rgba background{255, 255, 255, 255};
  bool resizable = true;
  // Dropped files reach the page as web drag-and-drop events.
  bool shell_handles_drops = false;
};

struct UpdateConfig {
  std::string endpoint;    // https URL with {{target}}, {{arch}}, {{current_version}}
  std::string public_key;  // base64 of the minisign public-key file
};

struct AppConfig {
  std::string product_name;
  std::string version;
  // The package description: who makes it and what it is.
  std::string authors;
  std::string description;
  SemVer semver;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
  UpdateConfig updates;
  std::string web_host;  // the maker's web host (https)
  // Development builds load the interface from this server; empty otherwise.
  std::string dev_server_url;

  const WindowConfig* window(const std::string& label) const;
};

// What the build fixes; `build_app_config` checks it and fills in the rest.
struct ConfigInput {
  std::string version;
  std::string web_host;
  std::string update_host;
  std::string update_public_key;
  std::string dev_server_url;
};

// The values of this build (CMake settings).
ConfigInput build_settings();

// Builds the record; throws std::runtime_error on a version that is not a
// semantic version or a development-server address that is not a URL.
AppConfig build_app_config(const ConfigInput& input);

}  // namespace quillora_lib::config
