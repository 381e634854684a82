#pragma once
// Where requests to one of the maker's services go: scheme, host and port,
// never a path. Plain http is only for a test server on this machine.
#include <optional>
#include <string>
#include <string_view>

namespace quillora_lib::http {

struct Endpoint {
  std::string scheme;  // "https"; "http" only for 127.0.0.1 in test-hook builds
  std::string host;
  int port = 0;        // 0: the scheme's default

  std::string origin() const;

  // Reads "https://host[:port]". Builds with test hooks also take
  // "http://127.0.0.1:port" so tests can run a local server.
  static std::optional<Endpoint> parse(std::string_view base);
};

// `fallback_host` over https, or in test-hook builds the address in the
// environment variable `override_variable` when it parses.
Endpoint endpoint_from_setting(const char* fallback_host, const char* override_variable);

}  // namespace quillora_lib::http
