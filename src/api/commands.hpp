#pragma once
// Registers `api_request`: {request: {method, path, body, bearer, ifNoneMatch}}
// → {status, body, etag, retryAfter}, or a CommandError.
#include <memory>

#include "api/api_relay.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::api {

inline constexpr const char* kApiRequestCommand = "api_request";

ApiRequest read_api_request(const CommandRequest& request);

// Without a relay, one is made for default_endpoint().
void register_api_commands(Dispatcher& dispatcher, std::shared_ptr<const ApiRelay> relay = nullptr);

}  // namespace quillora_lib::api
