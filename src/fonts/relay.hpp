#pragma once
// The web fonts relay: one plain GET to the fonts service for an allowed
// path, answered as a frame that carries every status, the caching headers
// and the body, so the page does its own caching and offline handling.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "fonts/frame.hpp"
#include "http/endpoint.hpp"
#include "http/http_client.hpp"
#include "lib/command_error.hpp"

namespace quillora_lib::fonts {

inline constexpr std::size_t kMaxFontBody = 24 * 1024 * 1024;
inline constexpr long kRequestSeconds = 60;
inline constexpr const char* kUserAgent = "Quillora/0.1.0";

// The fonts service: QUILLORA_FONTS_HOST over https; in test-hook builds
// QUILLORA_FONTS_BASE may name a server on 127.0.0.1.
http::Endpoint default_fonts_endpoint();

// The "offline" failure for a request that got no answer.
CommandError offline(http::Outcome outcome);

class FontsRelay {
 public:
  explicit FontsRelay(http::Endpoint endpoint, long timeout_seconds = kRequestSeconds,
                      std::size_t max_body = kMaxFontBody);

  // The frame of the service's answer (any status) or the relay's failure.
  std::variant<Bytes, CommandError> get(const std::string& path,
                                        const std::optional<std::string>& if_none_match);

  // The one client of every request, built on the first request that can
  // build it and kept for the life of the relay.
  std::variant<std::shared_ptr<http::Client>, std::string> client();

 private:
  http::Endpoint endpoint_;
  long timeout_seconds_;
  std::size_t max_body_;
  std::mutex client_mutex_;
  std::shared_ptr<http::Client> client_;
};

}  // namespace quillora_lib::fonts
