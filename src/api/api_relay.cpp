/*
 * Checks a request against fixed methods and paths, sends it to the configured endpoint and turns
 * the response into an ApiAnswer. ApiRelay::send runs check_request first and then loops: each URL
 * is built from the endpoint's origin and the current path, and a redirect is followed only if
 * same_origin and request_allowed both accept it. The bearer and entity tag go along on each hop,
 * while the path and, where needed, the method and body are rewritten. The HTTP client is built
 * once, in the constructor.
 */
#include "api/api_relay.hpp"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "lib/utf8_text.hpp"

namespace quillora_lib::api {

namespace {

constexpr std::array<std::string_view, 3> kApiFolders = {
    "/api/v1/config", "/api/v1/support/reports", "/api/v1/store/templates"};
// Ends in a slash, unlike the folders above, because it is compared as a plain prefix and needs
// something after it.
constexpr std::string_view kShareFolder = "/api/v1/share/";

// The store's routes are exact: each for one method, without sub-paths.
constexpr std::string_view kStoreCatalogue = "/api/v2/store/catalogue";
constexpr std::string_view kStoreListings = "/api/v2/store/listings/";
constexpr std::string_view kStoreDownloads = "/api/v2/store/downloads";

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and
// count as control characters.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool has_control(std::string_view text) {
  for (unsigned char c : text)
    if (is_control(c)) return true;
  return false;
}

// Ignores case because percent escapes may be written either way: "%2E" must be found when looking
// for "%2e".
bool contains_ci(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < needle.size() && match; ++j)
      match = std::tolower(static_cast<unsigned char>(text[i + j])) ==
              std::tolower(static_cast<unsigned char>(needle[j]));
    if (match) return true;
  }
  return false;
}

// The slash check keeps the match on whole segments: "/api/v1/config/x" is under "/api/v1/config",
// but "/api/v1/configs" is not.
bool under(std::string_view path, std::string_view folder) {
  if (path == folder) return true;
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/';
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies the part and frees curl's own string, so the caller owns the result. A part the URL
// lacks, such as an unwritten port, comes back as nullopt.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}


CommandError too_large() {
  return {CommandError::Kind::Invalid, "the web service's answer is too large"};
}

}  // namespace

ApiEndpoint default_endpoint() { return http::endpoint_from_setting(QUILLORA_WEB_HOST, "QUILLORA_API_BASE"); }

namespace {

// The characters and spellings no relayed path may hold, whatever its route.
bool safe_form(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  // Spaces and non-ASCII characters have to arrive percent-encoded: "/api/v1/share/a%20b" passes,
  // while the same path with a plain space is refused. The query is scanned as well, here and in
  // the checks below.
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '#' || c == '@') return false;
  }
  if (path.find("//") != std::string_view::npos) return false;
  if (path.find("..") != std::string_view::npos) return false;
  if (path.find("://") != std::string_view::npos) return false;
  // Encoded dots and slashes would let the server undo the checks above.
  for (std::string_view encoded : {"%2e", "%2f", "%5c"})
    if (contains_ci(path, encoded)) return false;
  return true;
}

bool store_route_allowed(std::string_view method, std::string_view path) {
  const std::size_t q = path.find('?');
  // Without a question mark q is npos, and substr then yields the whole path.
  std::string_view route = path.substr(0, q);
  const bool has_query = q != std::string_view::npos;
  if (route == kStoreCatalogue) return method == "GET" && !has_query;
  if (route == kStoreDownloads) return method == "POST" && !has_query;
  // The size test refuses the bare folder without an id. A listing may carry a query, which the
  // two routes above may not.
  if (route.size() > kStoreListings.size() && route.substr(0, kStoreListings.size()) == kStoreListings) {
    std::string_view id = route.substr(kStoreListings.size());
    // One encoded segment: never a folder below it, never a dot segment.
    return method == "GET" && id.find('/') == std::string_view::npos && id != ".";
  }
  return false;
}

}  // namespace

bool path_allowed(std::string_view path) {
  if (!safe_form(path)) return false;
  // Only the part before the query is matched, so "/api/v1/config?x=1" counts as "/api/v1/config".
  // The method plays no part for these folders.
  std::string_view route = path.substr(0, path.find('?'));
  for (std::string_view folder : kApiFolders)
    if (under(route, folder)) return true;
  return route.size() > kShareFolder.size() && route.substr(0, kShareFolder.size()) == kShareFolder;
}

bool request_allowed(std::string_view method, std::string_view path) {
  if (path_allowed(path)) return true;
  return safe_form(path) && store_route_allowed(method, path);
}

std::optional<CommandError> check_request(const ApiRequest& r) {
  if (r.method != "GET" && r.method != "POST" && r.method != "PUT" && r.method != "DELETE")
    return CommandError(CommandError::Kind::Forbidden, "the method is not allowed for the web API");
  if (!request_allowed(r.method, r.path))
    return CommandError(CommandError::Kind::Forbidden, "the path is not allowed for the web API");
  // A line break in a header value would end the header and let the rest pass as another one, so
  // the entity tag and the bearer are refused if they hold one.
  if (r.if_none_match && has_control(*r.if_none_match))
    return CommandError(CommandError::Kind::Invalid, "the entity tag holds control characters");
  if (r.bearer && has_control(*r.bearer))
    return CommandError(CommandError::Kind::Invalid, "the bearer credential is not valid");
  return std::nullopt;
}

bool same_origin(const ApiEndpoint& endpoint, const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  // With no flags set, curl refuses a URL without a scheme, so a relative address is never taken
  // for the endpoint's own.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  auto host = url_part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return false;
  if (url_part(u.get(), CURLUPART_USER)) return false;
  auto default_port = [](const std::string& s) { return s == "http" ? 80 : 443; };
  int port = default_port(*scheme);
  if (auto p = url_part(u.get(), CURLUPART_PORT)) port = std::atoi(p->c_str());
  int want = endpoint.port != 0 ? endpoint.port : default_port(endpoint.scheme);
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(*scheme) == endpoint.scheme && lower(*host) == lower(endpoint.host) && port == want;
}

ApiRelay::ApiRelay(ApiEndpoint endpoint, std::size_t max_answer, long timeout_seconds)
    : endpoint_(std::move(endpoint)), max_answer_(max_answer), timeout_seconds_(timeout_seconds) {
  http::ClientOptions options;
  options.user_agent = "Quillora";
  options.timeout_seconds = timeout_seconds_;
  options.connect_timeout_seconds = 10;
  options.accept_compressed = true;
  auto built = http::Client::create(std::move(options));
  // A failed build leaves client_ null; the constructor reports nothing, and send answers "failed"
  // instead.
  if (auto* client = std::get_if<std::shared_ptr<http::Client>>(&built)) client_ = *client;
}

std::variant<ApiAnswer, CommandError> ApiRelay::send(const ApiRequest& original) const {
  if (auto refused = check_request(original)) return *refused;
  if (!client_) return CommandError(CommandError::Kind::Failed, "the web request could not be prepared");
  ApiRequest request = original;
  // One deadline for the whole call, redirects included.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds_);

  // Hop 0 is the request itself, so at most six are sent for five followed redirects; another
  // accepted redirect after that ends the loop with the error at the bottom.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    // Rounded up because the client takes whole seconds: with 0.4 seconds left the call gets 1,
    // where rounding down would give 0 and end it early.
    auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
      return CommandError(CommandError::Kind::Offline, "the web service could not be reached: the call took too long");
    http::Request call;
    call.timeout_seconds = static_cast<long>(left);
    call.method = request.method;
    call.url = endpoint_.origin() + request.path;
    call.protocols = endpoint_.scheme;
    // GET sends no body; DELETE only one that was given; POST and PUT always one.
    const bool has_body = request.body.has_value();
    if (request.method != "GET" && has_body) call.body = request.body;
    call.headers.push_back("Accept: application/json");
    call.headers.push_back("Expect:");
    if (call.body) call.headers.push_back("Content-Type: application/json");
    if (request.bearer && !request.bearer->empty()) call.headers.push_back("Authorization: Bearer " + *request.bearer);
    if (request.if_none_match) call.headers.push_back("If-None-Match: " + *request.if_none_match);

    http::CappedBody body(max_answer_);
    http::Result result = client_->perform(call, body.receiver());
    // Asked before the outcome, so an answer over the cap is reported as too large even if the
    // transfer did not complete.
    if (body.over_limit()) return too_large();
    if (result.outcome == http::Outcome::NotPrepared)
      return CommandError(CommandError::Kind::Failed, "the web request could not be prepared");
    if (result.outcome != http::Outcome::Completed) {
      // The bearer travels in a header and never reaches this text.
      return CommandError(CommandError::Kind::Offline,
                          "the web service could not be reached: " + result.error_text);
    }

    const long status = result.status;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // A redirect status without a target is not followed but handed to the page as an ordinary
    // answer.
    if (redirect && result.redirect_url) {
      const std::string& target = *result.redirect_url;
      // The next hop sends the bearer again, so the origin must match before anything of the
      // target is used.
      if (!same_origin(endpoint_, target))
        return CommandError(CommandError::Kind::Forbidden,
                            "the web service redirected the request to another place");
      std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
      curl_url_set(u.get(), CURLUPART_URL, target.c_str(), 0);
      // Only path and query are kept; the next URL is again built from the endpoint's origin, and
      // a fragment is dropped.
      std::string path = url_part(u.get(), CURLUPART_PATH).value_or("/");
      if (auto query = url_part(u.get(), CURLUPART_QUERY)) path += "?" + *query;
      std::string method = request.method;
      // A 303 turns each method into GET, and 301 or 302 does so for POST alone; 307 and 308 keep
      // the method and body. A PUT answered with 302 therefore stays a PUT.
      if (status == 303 || ((status == 301 || status == 302) && method == "POST")) method = "GET";
      // Checked with the new method, since a store route accepts just one: a POST to the downloads
      // route redirected there by 303 becomes a GET and is refused.
      if (!request_allowed(method, path))
        return CommandError(CommandError::Kind::Forbidden,
                            "the web service redirected the request to another place");
      request.path = path;
      if (method != request.method) {
        request.method = method;
        request.body.reset();
      }
      continue;
    }

    ApiAnswer answer;
    answer.status = status;
    // Made valid text here because the answer is later put into JSON, whose strings must be UTF-8.
    answer.body = to_text_lossy(body.text());
    if (auto etag = result.header("etag")) answer.etag = to_text_lossy(*etag);
    if (auto retry = result.header("retry-after")) answer.retry_after = to_text_lossy(*retry);
    return answer;
  }
  return CommandError(CommandError::Kind::Failed, "the web service redirected the request too often");
}

}  // namespace quillora_lib::api
