/*
 * Turns a page's request into one GET and its answer into a frame. A call to get checks the path
 * and the tag before any network work, takes the shared client, gathers the body under a size cap
 * and then maps the outcome to a frame or a CommandError. HTTP error statuses count as answers
 * here, not as failures.
 */
#include "fonts/relay.hpp"

#include "fonts/font_path.hpp"

namespace quillora_lib::fonts {

namespace {

CommandError too_large() { return {CommandError::Kind::Invalid, "response body is too large"}; }

}  // namespace

http::Endpoint default_fonts_endpoint() {
  return http::endpoint_from_setting(QUILLORA_FONTS_HOST, "QUILLORA_FONTS_BASE");
}

CommandError offline(http::Outcome outcome) {
  if (outcome == http::Outcome::TimedOut) return {CommandError::Kind::Offline, "the request timed out"};
  return {CommandError::Kind::Offline, "could not reach the server"};
}

FontsRelay::FontsRelay(http::Endpoint endpoint, long timeout_seconds, std::size_t max_body)
    : endpoint_(std::move(endpoint)), timeout_seconds_(timeout_seconds), max_body_(max_body) {}

std::variant<std::shared_ptr<http::Client>, std::string> FontsRelay::client() {
  // Held during the build, so two first requests at once cannot make two clients. A failed build
  // leaves client_ empty, and the next call tries again.
  std::lock_guard<std::mutex> lock(client_mutex_);
  if (client_) return client_;
  http::ClientOptions options;
  options.user_agent = kUserAgent;
  options.timeout_seconds = timeout_seconds_;
  auto built = http::Client::create(std::move(options));
  if (auto* made = std::get_if<std::shared_ptr<http::Client>>(&built)) client_ = *made;
  return built;
}

std::variant<Bytes, CommandError> FontsRelay::get(const std::string& path,
                                                  const std::optional<std::string>& if_none_match) {
  if (auto refused = check_font_path(path)) return *refused;
  // The tag goes into a request header: only the form tags are handed out in.
  if (if_none_match && !entity_tag_acceptable(*if_none_match))
    return CommandError(CommandError::Kind::Invalid, "not an entity tag");
  auto built = client();
  if (auto* reason = std::get_if<std::string>(&built))
    return CommandError(CommandError::Kind::Unavailable, "http client: " + *reason);
  const auto& http_client = std::get<std::shared_ptr<http::Client>>(built);

  http::Request request;
  // The origin ends without a slash, so the path has to start with one.
  request.url = endpoint_.origin() + path;
  request.protocols = endpoint_.scheme;
  if (if_none_match) request.headers.push_back("if-none-match: " + *if_none_match);

  http::CappedBody body(max_body_);
  http::Result result = http_client->perform(request, body.receiver());
  // Asked before the outcome: a body past the cap also ends as Stopped, which the switch would
  // report as offline.
  if (body.over_limit()) return too_large();
  switch (result.outcome) {
    case http::Outcome::Completed: break;
    case http::Outcome::BodyFailed:
    case http::Outcome::Stopped: return CommandError(CommandError::Kind::Offline, "the download stopped");
    // TimedOut, Unreachable and NotPrepared end here; a time limit that passes after the head has
    // arrived is BodyFailed above.
    default: return offline(result.outcome);
  }
  std::optional<std::string> etag;
  // An etag that fails the cleaning becomes null in the head, and the body is still delivered.
  if (auto raw = result.header("etag")) etag = clean_header_text(*raw);
  std::optional<std::uint64_t> retry_after;
  if (auto raw = result.header("retry-after")) retry_after = retry_after_seconds(*raw);
  return frame(result.status, etag, retry_after, body.text());
}

}  // namespace quillora_lib::fonts
