#pragma once
// The update component's section of the compiled configuration
// ("plugins.updater"): where to look for releases and the key that checks
// them. Read and checked once at start-up.
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "lib/json.hpp"
#include "updater/error.hpp"
#include "updater/url.hpp"

namespace quillora_lib::updater {

enum class InstallMode { BasicUi, Quiet, Passive };

// Settings of the Windows package kinds: read and carried, no effect here.
struct WindowsConfig {
  std::vector<std::string> installer_args;
  InstallMode install_mode = InstallMode::Passive;
};

struct Config {
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  std::vector<Url> endpoints;
  std::string pubkey;
  std::optional<WindowsConfig> windows;
};

// Reads the section: exact keys or their aliases (never both), the right JSON
// types, `pubkey` required, unknown keys ignored, every endpoint an absolute
// URL and https unless the insecure key is true. The failure is Json (with
// the reader's reason), BadUrl or InsecureEndpoint.
Result<Config> read_config(const Json& section);

// The section this build compiles in: one https endpoint on the update host
// of the build settings, the build's public key, Windows settings "passive".
Json compiled_section(const config::AppConfig& app);

// The start-up failure a bad section gives.
std::string initialisation_failure_text(const Error& e);

}  // namespace quillora_lib::updater
