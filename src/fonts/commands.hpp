#pragma once
// Registers `fonts_api_get`: {path, ifNoneMatch} → the relay's answer frame
// (raw bytes), or a CommandError.
#include <memory>

#include "fonts/relay.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::fonts {

inline constexpr const char* kFontsApiGetCommand = "fonts_api_get";

// The relay waits on the network: it runs on the web-call pool, never on the
// one file operations use. Without a relay, one is made for
// default_fonts_endpoint().
void register_fonts_commands(Dispatcher& dispatcher, WorkerPool& web_calls, std::shared_ptr<FontsRelay> relay = nullptr);

}  // namespace quillora_lib::fonts
