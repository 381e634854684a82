/*
 * Turns text into checked URLs through libcurl's URL parser and escapes version text for use in a
 * path. Parsing and resolving both refuse control characters first, leave the rest to the parser,
 * and end in the same read-back step, so their results come out in one normalised form. Parser
 * failures come back as BadUrl with libcurl's own reason.
 */
#include "updater/url.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "lib/path_text.hpp"

namespace quillora_lib::updater {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// libcurl allocates the returned string, so it is copied and then released with curl_free. A part
// the URL lacks comes back empty, which the host check relies on.
std::string part(CURLU* u, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(u, which, &value, 0) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

// The first colon must follow a letter and then only letters, digits, "+", "-" or ".": "a/b:c"
// fails at the slash.
bool has_scheme(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

Result<Url> read_back(CURLU* u) {
  Url url;
  url.text = part(u, CURLUPART_URL);
  url.scheme = ascii_lower(part(u, CURLUPART_SCHEME));
  url.host = ascii_lower(part(u, CURLUPART_HOST));
  // A file URL has no host to require; any other scheme does.
  if (url.host.empty() && url.scheme != "file") return error(ErrorKind::BadUrl, "empty host");
  return url;
}

bool has_controls(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

Result<Url> parse_url(const std::string& text) {
  if (!has_scheme(text)) return error(ErrorKind::BadUrl, "relative URL without a base");
  if (has_controls(text)) return error(ErrorKind::BadUrl, "invalid character in URL");
  UrlHandle u(curl_url());
  if (!u) return error(ErrorKind::BadUrl, "out of memory");
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return error(ErrorKind::BadUrl, curl_url_strerror(rc));
  return read_back(u.get());
}

Result<Url> resolve_url(const Url& base, const std::string& location) {
  if (has_controls(location)) return error(ErrorKind::BadUrl, "invalid character in URL");
  UrlHandle u(curl_url());
  if (!u) return error(ErrorKind::BadUrl, "out of memory");
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, base.text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  // The base must be set first: libcurl resolves a relative location against the URL the handle
  // already holds.
  if (rc == CURLUE_OK) rc = curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return error(ErrorKind::BadUrl, curl_url_strerror(rc));
  return read_back(u.get());
}

std::string encode_version_text(const std::string& version) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : version) {
    // "+" is 0x2B, so its halves 2 and 11 give "%2B".
    if (c == '+' || c <= 0x20 || c >= 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace quillora_lib::updater
