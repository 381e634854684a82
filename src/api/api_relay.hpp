#pragma once
// The relay of the page's requests to the maker's web API. The page names a
// method and a path; the relay adds the host itself, so a request can only
// ever reach the few API paths the interface uses, over TLS, on that host.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/endpoint.hpp"
#include "http/http_client.hpp"
#include "lib/command_error.hpp"

namespace quillora_lib::api {

struct ApiRequest {
  std::string method;
  std::string path;
  std::optional<std::string> body;
  std::optional<std::string> bearer;
  std::optional<std::string> if_none_match;
};

struct ApiAnswer {
  long status = 0;
  std::string body;
  std::optional<std::string> etag;
  std::optional<std::string> retry_after;
};

// Where the relay sends requests: scheme, host and port, never a path.
using ApiEndpoint = http::Endpoint;

// The maker's host; in test-hook builds QUILLORA_API_BASE may replace it.
ApiEndpoint default_endpoint();

// Refusals of a request before anything is sent. Texts never quote the
// bearer credential.
std::optional<CommandError> check_request(const ApiRequest& request);
bool path_allowed(std::string_view path);
// The path check above, or one of the store's exact routes for its one method.
bool request_allowed(std::string_view method, std::string_view path);

// True when an absolute URL points at the endpoint's scheme, host and port.
bool same_origin(const ApiEndpoint& endpoint, const std::string& url);

inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;
inline constexpr int kMaxRedirects = 5;

class ApiRelay {
 public:
  explicit ApiRelay(ApiEndpoint endpoint, std::size_t max_answer = kMaxAnswerBytes,
                    long timeout_seconds = 60);

  // The answer of the web API (any status), or the relay's own failure:
  // "offline" when the host cannot be reached, "forbidden" or "invalid" for
  // refused requests, redirects elsewhere and answers that are too large.
  std::variant<ApiAnswer, CommandError> send(const ApiRequest& request) const;

  const ApiEndpoint& endpoint() const { return endpoint_; }

 private:
  ApiEndpoint endpoint_;
  std::size_t max_answer_;
  long timeout_seconds_;
  std::shared_ptr<http::Client> client_;  // null when it could not be built
};

}  // namespace quillora_lib::api
