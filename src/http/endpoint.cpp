/*
 * Reads a service's base address into scheme, host and port, and writes it back as the prefix that
 * request paths are joined to. Parsing accepts a narrow form and gives nothing for the rest, and
 * the setting lookup then falls back to https.
 */
#include "http/endpoint.hpp"

#include <cctype>
#include <cstdlib>

namespace quillora_lib::http {

std::string Endpoint::origin() const {
  std::string out = scheme + "://" + host;
  if (port != 0) out += ":" + std::to_string(port);
  return out;
}

std::optional<Endpoint> Endpoint::parse(std::string_view base) {
  Endpoint e;
  std::string_view rest;
  if (base.substr(0, 8) == "https://") {
    e.scheme = "https";
    rest = base.substr(8);
  } else if (base.substr(0, 7) == "http://") {
#ifdef QUILLORA_TEST_HOOKS
    e.scheme = "http";
    rest = base.substr(7);
#else
    return std::nullopt;
#endif
  } else {
    return std::nullopt;
  }
  // One closing slash is dropped; a further slash fails the host or port test, so no path gets in.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
  e.host = std::string(host);
  if (colon != std::string_view::npos) {
    std::string_view digits = rest.substr(colon + 1);
    // Five digits keep the sum at 99999 or below, well inside an int, until the range test.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    // Zero is refused because Endpoint uses it for the default port.
    if (port < 1 || port > 65535) return std::nullopt;
    e.port = port;
  }
  // Plain http is for a test server on this machine only.
  if (e.scheme == "http" && e.host != "127.0.0.1") return std::nullopt;
  return e;
}

Endpoint endpoint_from_setting(const char* fallback_host, const char* override_variable) {
#ifdef QUILLORA_TEST_HOOKS
  if (const char* base = std::getenv(override_variable)) {
    // An override that does not parse is passed over without an error.
    if (auto e = Endpoint::parse(base)) return *e;
  }
#endif
  return Endpoint{"https", fallback_host, 0};
}

}  // namespace quillora_lib::http
