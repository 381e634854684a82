#pragma once
// The update component's commands on the page's channel ("plugin:updater|…")
// and its set-up at start-up.
#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "lib/json.hpp"
#include "lib/managed_states.hpp"
#include "lib/resource_table.hpp"
#include "updater/updater.hpp"

namespace quillora_lib::updater {

// The configuration section of this build. Builds with test hooks take the
// endpoint from QUILLORA_TEST_UPDATE_ENDPOINT when it is an http address on
// 127.0.0.1 (and then allow plain http), so a test can run the update service.
Json section_of_build(const config::AppConfig& app);

// Reads the section and registers UpdaterState among the managed states;
// the start-up failure text when the section is not valid.
std::optional<std::string> manage_updater_state(ManagedStates& states, const Json& section,
                                                const config::AppConfig& app, std::optional<std::string> program);

// "plugin:updater|check": the arguments `headers` ([name, value] pairs),
// `timeout` (ms), `proxy`, `target` and `allowDowngrades`; answers null or
// the update's metadata, whose `rid` holds the Update in the page's resource
// table. A failure answers the update error's text as a JSON string.
// Runs on `pool`; UpdaterState and ResourceTable are looked up in `states`.
void register_updater_commands(Dispatcher& dispatcher, const ManagedStates& states, WorkerPool& pool);

// The answer for a found update held under `rid`, members in order:
// rid, currentVersion, version, date, body, rawJson (keys sorted).
Result<Json> update_metadata(const Update& update, ResourceId rid);

}  // namespace quillora_lib::updater
