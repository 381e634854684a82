#include "api/api_relay.hpp"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "lib/utf8_text.hpp"

namespace quillora_lib::api {

namespace {

constexpr std::array<std::string_view, 3> kApiFolders = {
    "/api/v1/config", "/api/v1/support/reports", "/api/v1/store/templates"};
constexpr std::string_view kShareFolder = "/api/v1/share/";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool has_control(std::string_view text) {
  for (unsigned char c : text)
    if (is_control(c)) return true;
  return false;
}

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

bool under(std::string_view path, std::string_view folder) {
  if (path == folder) return true;
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/';
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

int default_port(const std::string& scheme) { return scheme == "http" ? 80 : 443; }

std::optional<std::string> last_header(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
    return std::nullopt;
  return to_text_lossy(header->value);
}

struct Sink {
  std::string data;
  std::size_t limit;
  bool too_large = false;
};

std::size_t write_body(char* ptr, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  if (sink->data.size() + n > sink->limit) {
    sink->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  sink->data.append(ptr, n);
  return n;
}

CommandError too_large() {
  return {CommandError::Kind::Invalid, "the web service's answer is too large"};
}

}  // namespace

std::string ApiEndpoint::origin() const {
  std::string out = scheme + "://" + host;
  if (port != 0) out += ":" + std::to_string(port);
  return out;
}

std::optional<ApiEndpoint> ApiEndpoint::parse(std::string_view base) {
  ApiEndpoint e;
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
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
  e.host = std::string(host);
  if (colon != std::string_view::npos) {
    std::string_view digits = rest.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    e.port = port;
  }
  // Plain http is for a test server on this machine only.
  if (e.scheme == "http" && e.host != "127.0.0.1") return std::nullopt;
  return e;
}

ApiEndpoint default_endpoint() {
#ifdef QUILLORA_TEST_HOOKS
  if (const char* base = std::getenv("QUILLORA_API_BASE")) {
    if (auto e = ApiEndpoint::parse(base)) return *e;
  }
#endif
  return ApiEndpoint{"https", QUILLORA_WEB_HOST, 0};
}

bool path_allowed(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '#' || c == '@') return false;
  }
  if (path.find("//") != std::string_view::npos) return false;
  if (path.find("..") != std::string_view::npos) return false;
  if (path.find("://") != std::string_view::npos) return false;
  // Encoded dots and slashes would let the server undo the checks above.
  for (std::string_view encoded : {"%2e", "%2f", "%5c"})
    if (contains_ci(path, encoded)) return false;
  std::string_view route = path.substr(0, path.find('?'));
  for (std::string_view folder : kApiFolders)
    if (under(route, folder)) return true;
  return route.size() > kShareFolder.size() && route.substr(0, kShareFolder.size()) == kShareFolder;
}

std::optional<CommandError> check_request(const ApiRequest& r) {
  if (r.method != "GET" && r.method != "POST" && r.method != "PUT" && r.method != "DELETE")
    return CommandError(CommandError::Kind::Forbidden, "the method is not allowed for the web API");
  if (!path_allowed(r.path))
    return CommandError(CommandError::Kind::Forbidden, "the path is not allowed for the web API");
  if (r.if_none_match && has_control(*r.if_none_match))
    return CommandError(CommandError::Kind::Invalid, "the entity tag holds control characters");
  if (r.bearer && has_control(*r.bearer))
    return CommandError(CommandError::Kind::Invalid, "the bearer credential is not valid");
  return std::nullopt;
}

bool same_origin(const ApiEndpoint& endpoint, const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  auto host = url_part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return false;
  if (url_part(u.get(), CURLUPART_USER)) return false;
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
  global_init();
}

std::variant<ApiAnswer, CommandError> ApiRelay::send(const ApiRequest& original) const {
  if (auto refused = check_request(original)) return *refused;
  ApiRequest request = original;

  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return CommandError(CommandError::Kind::Failed, "the web request could not be prepared");
    CURL* c = easy.get();
    const std::string url = endpoint_.origin() + request.path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, endpoint_.scheme.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked below
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout_seconds_);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillora");
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_answer_));

    // A test server on this machine is never reached through a proxy.
    if (endpoint_.host == "127.0.0.1") curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1");

    const bool has_body = request.body.has_value();
    if (request.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // GET sends no body; DELETE only one that was given; POST and PUT always one.
    const bool sends_body = request.method != "GET" && (has_body || request.method != "DELETE");
    if (sends_body) {
      const std::string& body = has_body ? *request.body : std::string();
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }

    curl_slist* raw_headers = nullptr;
    auto add = [&](const std::string& line) { raw_headers = curl_slist_append(raw_headers, line.c_str()); };
    add("Accept: application/json");
    add("Expect:");
    if (sends_body && has_body) add("Content-Type: application/json");
    if (request.bearer && !request.bearer->empty()) add("Authorization: Bearer " + *request.bearer);
    if (request.if_none_match) add("If-None-Match: " + *request.if_none_match);
    std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    Sink sink{{}, max_answer_};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    CURLcode rc = curl_easy_perform(c);
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) return too_large();
    if (rc != CURLE_OK) {
      // The bearer travels in a header and never reaches this text.
      return CommandError(CommandError::Kind::Offline,
                          std::string("the web service could not be reached: ") + curl_easy_strerror(rc));
    }

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    if (redirect && location != nullptr) {
      std::string target(location);
      if (!same_origin(endpoint_, target))
        return CommandError(CommandError::Kind::Forbidden,
                            "the web service redirected the request to another place");
      std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
      curl_url_set(u.get(), CURLUPART_URL, target.c_str(), 0);
      std::string path = url_part(u.get(), CURLUPART_PATH).value_or("/");
      if (auto query = url_part(u.get(), CURLUPART_QUERY)) path += "?" + *query;
      if (!path_allowed(path))
        return CommandError(CommandError::Kind::Forbidden,
                            "the web service redirected the request to another place");
      request.path = path;
      if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        request.method = "GET";
        request.body.reset();
      }
      continue;
    }

    ApiAnswer answer;
    answer.status = status;
    answer.body = to_text_lossy(sink.data);
    answer.etag = last_header(c, "ETag");
    answer.retry_after = last_header(c, "Retry-After");
    return answer;
  }
  return CommandError(CommandError::Kind::Failed, "the web service redirected the request too often");
}

}  // namespace quillora_lib::api
