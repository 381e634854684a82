#pragma once
// Registers `api_request`: {request: {method, path, body, bearer, ifNoneMatch}}
// → {status, body, etag, retryAfter}, or a CommandError.
#include <memory>

#include "api/api_relay.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::api {

inline constexpr const char* kApiRequestCommand = "api_request";

ApiRequest read_api_request(const CommandRequest& request);

// Web calls wait on the network for up to a minute each: they run on a pool
// of their own (`web_calls`), never on the one file operations use.
inline constexpr std::size_t kWebCallThreads = 4;

// Without a relay, one is made for default_endpoint().
void register_api_commands(Dispatcher& dispatcher, WorkerPool& web_calls,
                           std::shared_ptr<const ApiRelay> relay = nullptr);

}  // namespace quillora_lib::api
