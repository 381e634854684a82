#pragma once
// The opener service: "plugin:opener|open_url" {url} hands an https address
// on the maker's web host to the user's browser; any other address is refused.
#include "lib/capability.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::shell {

// With `dry_run` (test runs) an allowed address is only logged, not opened.
void register_opener(Dispatcher& dispatcher, const Capability& capability, bool dry_run);

}  // namespace quillora_lib::shell
