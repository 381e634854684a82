/*
 * Turns the settings fixed by the build into the application's configuration record.
 * build_settings collects the macros, whose defaults below apply only where the build defines
 * none, and build_app_config checks the version and the development address before returning the
 * record. The parsing helpers report bad text by their return value; only build_app_config turns
 * that into an exception.
 */
#include "config/app_config.hpp"

#include <cctype>
#include <stdexcept>

#ifndef QUILLORA_VERSION
// The default is itself a valid semantic version, so a build that sets none still gets past the
// version check.
#define QUILLORA_VERSION "0.0.0"
#endif
#ifndef QUILLORA_WEB_HOST
#define QUILLORA_WEB_HOST "quillora.fenwarder.app"
#endif
#ifndef QUILLORA_UPDATE_HOST
#define QUILLORA_UPDATE_HOST "updates.quillora.fenwarder.app"
#endif
#ifndef QUILLORA_UPDATE_PUBKEY
#define QUILLORA_UPDATE_PUBKEY ""
#endif
#ifndef QUILLORA_DEV_SERVER_URL
#define QUILLORA_DEV_SERVER_URL ""
#endif

namespace quillora_lib::config {

namespace {

bool parse_number(const std::string& s, unsigned long& out) {
  // "0" passes but "01" does not. The digit check that follows also keeps out signs and spaces,
  // which std::stoul would accept.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  // Eighteen digits always fit a 64-bit unsigned long, so std::stoul cannot throw out_of_range
  // there.
  if (s.size() > 18) return false;
  out = std::stoul(s);
  return true;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones without leading zeros
// when `numeric_rule` is on (pre-release), any digits otherwise (build).
bool valid_identifiers(const std::string& s, bool numeric_rule) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Catches leading, trailing and doubled dots, each of which leaves an empty part: "beta."
    // fails on its second one.
    if (part.empty()) return false;
    bool all_digits = true;
    for (char c : part) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
      if (!std::isdigit(static_cast<unsigned char>(c))) all_digits = false;
    }
    // "beta.01" is refused as a pre-release, while "01" is accepted as build text. "0a" passes in
    // both, since it is not all digits.
    if (numeric_rule && all_digits && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

bool valid_url(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  std::string rest = url.substr(colon + 3);
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty()) return false;
  for (char c : host)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::optional<SemVer> parse_semver(const std::string& text) {
  SemVer v;
  std::string core = text;
  // The build part is cut off before the dash is looked for, because it may contain dashes itself:
  // "1.0.0+a-b" has no pre-release. "1.4.0-beta.2+7" splits into build "7", pre-release "beta.2"
  // and core "1.4.0".
  auto plus = core.find('+');
  if (plus != std::string::npos) {
    v.build = core.substr(plus + 1);
    core = core.substr(0, plus);
    if (!valid_identifiers(v.build, false)) return std::nullopt;
  }
  auto dash = core.find('-');
  if (dash != std::string::npos) {
    v.pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (!valid_identifiers(v.pre_release, true)) return std::nullopt;
  }
  auto d1 = core.find('.');
  auto d2 = d1 == std::string::npos ? d1 : core.find('.', d1 + 1);
  if (d1 == std::string::npos || d2 == std::string::npos) return std::nullopt;
  if (!parse_number(core.substr(0, d1), v.major) ||
      !parse_number(core.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(core.substr(d2 + 1), v.patch))
    return std::nullopt;
  return v;
}

// The pointer refers into windows, so it is valid only while this record lives and the list is
// unchanged. With duplicate labels the first window wins.
const WindowConfig* AppConfig::window(const std::string& label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

ConfigInput build_settings() {
  // The values fill ConfigInput by position and are all strings, so a changed field order there
  // would mix them up without a compile error.
  return {QUILLORA_VERSION, QUILLORA_WEB_HOST, QUILLORA_UPDATE_HOST, QUILLORA_UPDATE_PUBKEY,
          QUILLORA_DEV_SERVER_URL};
}

AppConfig build_app_config(const ConfigInput& input) {
  AppConfig c;
  c.product_name = "Quillora";
  c.version = input.version;
  c.authors = "Fenwarder";
  c.description = "Quillora - crochet & needlework graphing app";
  auto semver = parse_semver(input.version);
  if (!semver) throw std::runtime_error("version `" + input.version + "` is not a semantic version");
  c.semver = *semver;
  c.identifier = "com.fenwarder.quillora";

  WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Quillora";
  main.width = 1280;
  main.height = 800;
  main.min_width = 960;
  main.min_height = 640;
  main.background = {0xF2, 0xEC, 0xE1, 0xFF};  // linen
  c.windows.push_back(main);

  c.deep_link_schemes = {"quillora"};
  c.web_host = input.web_host;
  // Only the host is filled in here; the names in double braces stay in the endpoint as literal
  // text.
  c.updates.endpoint =
      "https://" + input.update_host + "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}";
  c.updates.public_key = input.update_public_key;

  // An empty address skips the check and is stored as it is, so builds without a development
  // server do not throw here.
  if (!input.dev_server_url.empty() && !valid_url(input.dev_server_url))
    throw std::runtime_error("development server `" + input.dev_server_url + "` is not a URL");
  c.dev_server_url = input.dev_server_url;
  return c;
}

}  // namespace quillora_lib::config
