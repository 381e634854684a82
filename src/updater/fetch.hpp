#pragma once
// The update component's HTTP requests: a new client for each endpoint
// (own user agent, timeout, given or system proxy), redirects followed by
// hand so that each hop is checked, and failure texts that name what went
// wrong in words the page sorts failures by ("dns error", "connection
// refused", "timed out", "connection reset").
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "updater/url.hpp"

namespace quillora_lib::updater {

inline constexpr const char* kUserAgent = "quillora-updater/2.11.0";
inline constexpr int kMaxRedirects = 10;

// A body that arrives slower than this, measured over the window, ends the
// request ("timed out"): a server that trickles cannot hold a download.
struct MinRate {
  std::size_t bytes_per_second = 10 * 1024;
  std::chrono::seconds window{30};
};

struct FetchSettings {
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given
  std::optional<long> timeout_ms;                            // the whole request, redirects included
  std::optional<std::string> proxy;                          // for every scheme
  bool allow_http = false;  // the configuration's insecure key: the first address may be http
  std::size_t max_body = 0;  // a longer body is refused, by its declared length when it has one
  std::optional<MinRate> min_rate;
  // Called for each piece of a 2xx body as it arrives, with the declared
  // length (Content-Length) when it has a readable one.
  std::function<void(std::size_t piece, std::optional<std::uint64_t> declared)> on_piece;
};

struct Fetched {
  long status = 0;
  std::string body;  // read only for a status of 200 to 299
};

// The standard reason phrase of an HTTP status ("Not Found"); empty for
// one without.
std::string reason_phrase(long status);

struct FetchFailure {
  enum class Stage {
    Client,  // no client could be made for the request
    Send,    // no answer: name lookup, connection, TLS, time-out, redirects
    Body,    // an answer came, its body could not be read
  };
  Stage stage;
  std::string text;
};

std::variant<Fetched, FetchFailure> fetch(const Url& url, const FetchSettings& settings);

// Whether a redirect from `from` may go to `to`: only to https, never from
// https to http; builds with test hooks also allow http on 127.0.0.1 from
// http on 127.0.0.1.
bool redirect_allowed(const Url& from, const Url& to);

}  // namespace quillora_lib::updater
