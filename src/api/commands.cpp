/*
 * Connects the page's api_request command to the relay. The handler reads the JSON record into an
 * ApiRequest, sends it on a web_calls thread and turns the ApiAnswer or the error back into a
 * reply.
 */
#include "api/commands.hpp"

namespace quillora_lib::api {

namespace {

std::optional<std::string> optional_text(const CommandRequest& req, const Json& record, const char* key) {
  // A missing key and a null mean the same; a value of another type throws instead of being
  // ignored.
  if (!record.contains(key) || record.at(key).is_null()) return std::nullopt;
  const Json& v = record.at(key);
  if (!v.is_string())
    throw ArgumentError(req.name, "request", std::string("`") + key + "` must be a string or null");
  return v.get<std::string>();
}

std::string text(const CommandRequest& req, const Json& record, const char* key) {
  auto v = optional_text(req, record, key);
  // A null also ends up here as missing, while an empty string counts as given.
  if (!v) throw ArgumentError(req.name, "request", std::string("missing `") + key + "`");
  return *v;
}

}  // namespace

ApiRequest read_api_request(const CommandRequest& req) {
  const Json& record = arg_object(req, "request");
  ApiRequest r;
  r.method = text(req, record, "method");
  r.path = text(req, record, "path");
  r.body = optional_text(req, record, "body");
  r.bearer = optional_text(req, record, "bearer");
  r.if_none_match = optional_text(req, record, "ifNoneMatch");
  return r;
}

void register_api_commands(Dispatcher& dispatcher, WorkerPool& web_calls, std::shared_ptr<const ApiRelay> relay) {
  if (!relay) relay = std::make_shared<const ApiRelay>(default_endpoint());
  // The handler holds its own shared pointer, which keeps the relay alive as long as the handler.
  dispatcher.add(kApiRequestCommand, web_calls, [relay](const CommandRequest& req) {
    auto result = relay->send(read_api_request(req));
    // Only the relay's own errors become failures; a 404 from the web service is a normal value
    // with its status.
    if (auto* error = std::get_if<CommandError>(&result)) return CommandReply::failure(error->to_json());
    const auto& answer = std::get<ApiAnswer>(result);
    Json out = Json::object();
    out["status"] = answer.status;
    out["body"] = answer.body;
    out["etag"] = answer.etag ? Json(*answer.etag) : Json(nullptr);
    out["retryAfter"] = answer.retry_after ? Json(*answer.retry_after) : Json(nullptr);
    return CommandReply::value(std::move(out));
  });
}

}  // namespace quillora_lib::api
