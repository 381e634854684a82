#pragma once
// What every start of the page asks the native side for first: the system,
// the program's version and the well-known folders. The window writes them
// into the page before any of its scripts runs, so the page's start does not
// wait a round trip for each; the commands that answer the same questions
// stay for anything that asks later.
#include <string>

#include "lib/json.hpp"
#include "plugins/path_plugin.hpp"

namespace quillora_lib::plugins {

// The answer of `platform_info`: the page takes its "linux" branch wherever behaviour differs by system.
Json platform_info_answer();

// {"os", "version", "folders": {"AppConfig", "AppLocalData", "Document", "Home"}}; a folder
// that is not known is left out, and the page asks for it as before.
Json boot_facts(const WellKnownFolders& folders, const std::string& version);

// The script that puts the facts on the page's window as `__quilloraBootFacts`, frozen.
std::string boot_facts_script(const Json& facts);

}  // namespace quillora_lib::plugins
