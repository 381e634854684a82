/*
 * Builds the updater's JSON section from the app's configuration and reads such a section into a
 * Config. Reading goes through the flags, the endpoints, the key and the Windows part, then
 * applies the https rule to the endpoints. The first failure ends it, so a caller gets either a
 * complete Config or one error. Keys that are not asked for are ignored.
 */
#include "updater/config.hpp"

#include "updater/json_reading.hpp"

namespace quillora_lib::updater {

namespace {

// The value under `name` or its alias; a key given both ways is a duplicate.
Result<const Json*> field(const Json& object, const char* name, const char* alias) {
  // A null pointer in a successful result means the key is absent, which callers must tell apart
  // from an error. Giving both "installMode" and "install-mode" fails even if their values agree.
  // The pointer leads into `object`, which has to outlive it.
  const Json* found = nullptr;
  if (auto it = object.find(name); it != object.end()) found = &*it;
  if (alias) {
    if (auto it = object.find(alias); it != object.end()) {
      if (found) return error(ErrorKind::Json, std::string("duplicate field `") + name + "`");
      found = &*it;
    }
  }
  return found;
}

// An absent flag is false, but an explicit null is a value of the wrong type and fails.
Result<bool> read_flag(const Json& object, const char* name, const char* alias) {
  auto f = field(object, name, alias);
  if (failed(f)) return std::get<Error>(f);
  const Json* v = std::get<const Json*>(f);
  if (!v) return false;
  if (!v->is_boolean()) return type_error(*v, "a boolean");
  return v->get<bool>();
}

Result<WindowsConfig> read_windows(const Json& v) {
  if (!v.is_object()) return type_error(v, "struct WindowsConfig");
  // Fields missing from the section keep the defaults of WindowsConfig.
  WindowsConfig w;
  auto args = field(v, "installerArgs", "installer-args");
  if (failed(args)) return std::get<Error>(args);
  if (const Json* a = std::get<const Json*>(args)) {
    if (!a->is_array()) return type_error(*a, "a sequence");
    for (const auto& item : *a) {
      if (!item.is_string()) return type_error(item, "a string");
      w.installer_args.push_back(item.get<std::string>());
    }
  }
  auto mode = field(v, "installMode", "install-mode");
  if (failed(mode)) return std::get<Error>(mode);
  if (const Json* m = std::get<const Json*>(mode)) {
    if (!m->is_string()) return type_error(*m, "variant identifier");
    const std::string text = m->get<std::string>();
    // The match is exact, so "Quiet" is an unknown variant.
    if (text == "basicUi") w.install_mode = InstallMode::BasicUi;
    else if (text == "quiet") w.install_mode = InstallMode::Quiet;
    else if (text == "passive") w.install_mode = InstallMode::Passive;
    else return error(ErrorKind::Json, "unknown variant `" + text + "`, expected one of `basicUi`, `quiet`, `passive`");
  }
  return w;
}

}  // namespace

Result<Config> read_config(const Json& section) {
  if (!section.is_object()) return type_error(section, "struct Config");
  Config c;
  // The member pointer lets one loop read each flag into its own field of Config; a further flag
  // needs only another entry in the list.
  struct Flag {
    const char* name;
    const char* alias;
    bool Config::*member;
  };
  for (const Flag& f : {Flag{"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
                             &Config::dangerous_insecure_transport_protocol},
                        Flag{"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs",
                             &Config::dangerous_accept_invalid_certs},
                        Flag{"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
                             &Config::dangerous_accept_invalid_hostnames}}) {
    auto v = read_flag(section, f.name, f.alias);
    if (failed(v)) return std::get<Error>(v);
    c.*f.member = std::get<bool>(v);
  }
  // Absent endpoints leave the list empty, while null is refused as not being an array.
  if (auto it = section.find("endpoints"); it != section.end()) {
    if (!it->is_array()) return type_error(*it, "a sequence");
    for (const auto& item : *it) {
      if (!item.is_string()) return type_error(item, "a string representing an URL");
      auto url = parse_url(item.get<std::string>());
      // Reported as a Json error, since the fault lies in the section, with the URL parser's text
      // kept.
      if (failed(url)) return error(ErrorKind::Json, std::get<Error>(url).text());
      c.endpoints.push_back(std::get<Url>(url));
    }
  }
  auto key = section.find("pubkey");
  if (key == section.end()) return error(ErrorKind::Json, "missing field `pubkey`");
  if (!key->is_string()) return type_error(*key, "a string");
  c.pubkey = key->get<std::string>();
  // Here null does count as absent, unlike for the flags.
  if (auto it = section.find("windows"); it != section.end() && !it->is_null()) {
    auto w = read_windows(*it);
    if (failed(w)) return std::get<Error>(w);
    c.windows = std::get<WindowsConfig>(w);
  }
  if (!c.dangerous_insecure_transport_protocol) {
    for (const auto& url : c.endpoints)
      if (url.scheme != "https") return error(ErrorKind::InsecureEndpoint);
  }
  return c;
}

// Sets none of the dangerous flags, so they read as false and the endpoint must be https.
// "passive" has to remain one of the names read_windows accepts.
Json compiled_section(const config::AppConfig& app) {
  return Json{{"endpoints", Json::array({app.updates.endpoint})},
              {"pubkey", app.updates.public_key},
              {"windows", Json{{"installMode", "passive"}}}};
}

std::string initialisation_failure_text(const Error& e) {
  return "error while building the Quillora app: the configuration of plugin `updater` (plugins.updater) is not "
         "valid: " +
         e.text();
}

}  // namespace quillora_lib::updater
