/*
 * Performs a GET-style exchange through http::Client and follows redirects in its own loop, one
 * request per hop. Receiver callbacks fill the status and body, and set flags when the size or
 * pace limit is broken; after each request the flags are read first, then the outcome, then the
 * redirect target. The deadline is shared by all hops, while the body, the flags and the pace
 * window start afresh on each one. A status outside 2xx is not a failure here: it is returned for
 * the caller to judge.
 */
#include "updater/fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "http/http_client.hpp"

#include "lib/path_text.hpp"

namespace quillora_lib::updater {

namespace {

// A stalled peer is given up after this long without progress.
constexpr long kStallSeconds = 30;
constexpr long kConnectSeconds = 30;

// 300 and 304 are left out on purpose of the loop below: such answers go back to the caller as
// they are, even with a Location header.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string sending(const Url& url, const std::string& what) {
  return "error sending request for url (" + url.text + "): " + what;
}

// Groups libcurl's TLS codes so that failure_words can give them one shared prefix.
bool tls_failure(int code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return true;
    default:
      return false;
  }
}

// The words of a failed request, from libcurl's code and the system's error.
std::string failure_words(const http::Result& r) {
  switch (r.error_code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "dns error: failed to lookup address information (" + r.error_text + ")";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "dns error: failed to lookup the proxy's address (" + r.error_text + ")";
    case CURLE_COULDNT_CONNECT: {
      // The system's error is preferred to libcurl's text because it is more exact. A refused
      // connection gets fixed words, so that text does not depend on what strerror returns.
      std::string why = r.os_errno == ECONNREFUSED ? "connection refused"
                        : r.os_errno != 0          ? ascii_lower(std::strerror(static_cast<int>(r.os_errno)))
                                                   : ascii_lower(r.error_text);
      return "failed to connect: " + why;
    }
    case CURLE_OPERATION_TIMEDOUT:
      return "operation timed out";
    default:
      if (tls_failure(r.error_code)) return "tls error: " + r.error_text;
      return r.error_text.empty() ? "the request failed" : r.error_text;
  }
}

}  // namespace

// Callers must expect an empty result for a status not listed, such as 418, and then show the
// number alone.
std::string reason_phrase(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

bool redirect_allowed(const Url& from, const Url& to) {
  if (to.scheme == "https") return true;
#ifdef QUILLORA_TEST_HOOKS
  // Both ends must be plain http on the loopback address, so even in these builds https never
  // steps down to http.
  if (to.scheme == "http" && to.host == "127.0.0.1" && from.scheme == "http" && from.host == "127.0.0.1") return true;
#else
  (void)from;
#endif
  return false;
}

// One client serves all hops. A Fetched result means an answer came, whatever its status; a
// FetchFailure names the stage that broke.
std::variant<Fetched, FetchFailure> fetch(const Url& first, const FetchSettings& settings) {
  http::ClientOptions options;
  options.user_agent = kUserAgent;
  options.timeout_seconds = 0;  // no whole-request limit unless the caller sets one
  options.connect_timeout_seconds = kConnectSeconds;
  // A peer that sends nothing at all is left to the client; one that
  // trickles is measured piece by piece below.
  options.stall_seconds = settings.min_rate ? std::max<long>(1, settings.min_rate->window.count()) : kStallSeconds;
  options.proxy = settings.proxy;
  auto made = http::Client::create(options);
  if (auto* why = std::get_if<std::string>(&made))
    return FetchFailure{FetchFailure::Stage::Client, "error building the HTTP client: " + *why};
  const auto& client = std::get<std::shared_ptr<http::Client>>(made);

  http::Request request;
  for (const auto& [name, value] : settings.headers)
    // "Name:" would tell libcurl to drop the header; "Name;" sends it empty.
    request.headers.push_back(value.empty() ? name + ";" : name + ": " + value);

  using Clock = std::chrono::steady_clock;
  // Fixed once before the loop, so redirects cannot extend it. With 10000 ms allowed and 4000 ms
  // spent on the first hop, the second gets about 6000 ms. The steady clock keeps changes to the
  // system time out of the sum.
  const auto deadline = settings.timeout_ms ? std::optional(Clock::now() + std::chrono::milliseconds(*settings.timeout_ms))
                                            : std::nullopt;
  Url url = first;
  for (int hop = 0;; ++hop) {
    request.url = url.text;
    request.protocols = settings.allow_http && hop == 0 ? "http,https" : url.scheme == "http" ? "http" : "https";
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // A spent deadline ends here instead of being passed on as zero, which libcurl takes to mean
      // no limit.
      if (left <= 0) return FetchFailure{FetchFailure::Stage::Send, sending(url, "operation timed out")};
      request.timeout_ms = static_cast<long>(left);
    }

    Fetched fetched;
    bool too_large = false, too_slow = false;
    Clock::time_point window_start = Clock::now();
    std::uint64_t window_bytes = 0;
    // Whether the body has kept up the minimum rate; checked once a window
    // has passed, over the whole time since the window began.
    auto keeps_pace = [&](std::size_t piece) {
      if (!settings.min_rate) return true;
      window_bytes += piece;
      const auto now = Clock::now();
      const auto elapsed = std::chrono::duration<double>(now - window_start);
      // Until the window has passed any pace is accepted, so a slow start or a short pause does
      // not end the request.
      if (elapsed < settings.min_rate->window) return true;
      // With 10240 bytes a second and a 30 s window, a piece arriving at 31 s needs a total of at
      // least 317440 bytes since the window began. If the total is enough, a new window starts
      // from zero, so an early burst cannot make up for a later trickle.
      if (static_cast<double>(window_bytes) < elapsed.count() * static_cast<double>(settings.min_rate->bytes_per_second))
        return false;
      window_start = now;
      window_bytes = 0;
      return true;
    };
    http::Receiver receiver;
    std::optional<std::uint64_t> declared;
    // Runs before any body data. Returning false ends the transfer, so a redirect or an error page
    // costs no body download and leaves the body empty.
    receiver.on_head = [&](const http::Head& head) {
      fetched.status = head.status;
      if (head.status < 200 || head.status > 299) return false;  // only a 2xx body is read
      declared = head.content_length;
      // A declared length over the limit is refused before a byte of the body is read; without
      // one, the check in on_data has to catch it.
      too_large = declared && *declared > settings.max_body;
      // Time spent on connecting and waiting for the head must not count against the body's pace.
      window_start = Clock::now();
      return !too_large;
    };
    receiver.on_data = [&](std::string_view piece) {
      // Tested before the append, so the body held in memory never grows past max_body. A body of
      // exactly max_body bytes is accepted.
      too_large = fetched.body.size() + piece.size() > settings.max_body;
      if (too_large) return false;
      too_slow = !keeps_pace(piece.size());
      if (too_slow) return false;
      // Reached only by pieces that passed both limits, so the reported lengths add up to the size
      // of the body.
      if (settings.on_piece) settings.on_piece(piece.size(), declared);
      fetched.body.append(piece);
      return true;
    };
    http::Result result = client->perform(request, receiver);

    // Both flags come before the outcome: the switch below lets Stopped through as normal, and a
    // body cut off by a limit would otherwise be returned as whole.
    if (too_large)
      return FetchFailure{FetchFailure::Stage::Body, "error decoding response body: the answer is larger than " +
                                                         std::to_string(settings.max_body) + " bytes"};
    if (too_slow)
      return FetchFailure{FetchFailure::Stage::Body,
                          "error decoding response body: operation timed out (under " +
                              std::to_string(settings.min_rate->bytes_per_second) + " bytes a second for " +
                              std::to_string(settings.min_rate->window.count()) + " s)"};
    switch (result.outcome) {
      // Stopped is expected when on_head turns down the body of an answer outside 2xx; its status
      // and headers are still used below.
      case http::Outcome::Completed:
      case http::Outcome::Stopped:
        break;
      case http::Outcome::BodyFailed:
        return FetchFailure{FetchFailure::Stage::Body,
                            result.error_code == CURLE_OPERATION_TIMEDOUT
                                ? "error decoding response body: operation timed out"
                                : "error decoding response body: connection reset before the whole body arrived (" +
                                      result.error_text + ")"};
      default:
        return FetchFailure{FetchFailure::Stage::Send, sending(url, failure_words(result))};
    }

    auto location = result.header("location");
    // A redirect status without a Location has nowhere to go, so it is returned like any other
    // answer.
    if (!is_redirect(fetched.status) || !location) return fetched;
    // hop counts from 0, so with a limit of 10 the redirect answered at hop 10 is refused; at most
    // 11 requests are sent.
    if (hop + 1 > kMaxRedirects)
      return FetchFailure{FetchFailure::Stage::Send, "error following redirect for url (" + url.text + "): too many redirects"};
    // Location may be relative, so it is resolved against the address of this hop, not the first
    // one.
    auto next = resolve_url(url, *location);
    if (failed(next))
      return FetchFailure{FetchFailure::Stage::Send,
                          "error following redirect for url (" + url.text + "): " + std::get<Error>(next).text()};
    if (!redirect_allowed(url, std::get<Url>(next)))
      return FetchFailure{FetchFailure::Stage::Send, "error following redirect for url (" + url.text +
                                                         "): a redirect to " + std::get<Url>(next).scheme +
                                                         " is refused; only https is followed"};
    // The new address becomes the base for the next Location and the one named in later failure
    // texts.
    url = std::get<Url>(next);
  }
}

}  // namespace quillora_lib::updater
