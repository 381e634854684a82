#pragma once
// The update component's commands on the page's channel ("plugin:updater|…")
// and its set-up at start-up.
#include <optional>
#include <string>

#include "config/app_config.hpp"
#include "lib/channel.hpp"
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

// Once the window of a new version is up: the copy an update parked beside
// the install folder, and a staged folder a cut install left, go while the
// install folder holds a whole program; otherwise a whole copy is put back
// (file work: run it off the main thread).
void remove_parked_copies_of(const ManagedStates& states);

// "plugin:updater|check": the arguments `headers` ([name, value] pairs),
// `timeout` (ms), `proxy`, `target` and `allowDowngrades`; answers null or
// the update's metadata, whose `rid` holds the Update in the page's resource
// table. A failure answers the update error's text as a JSON string.
// "plugin:updater|download": `rid` (an Update), `onEvent` (a channel for
// "Started", "Progress" and "Finished"), `headers` (pairs that replace the
// check's headers) and `timeout` (ms); answers the id of the verified
// DownloadedBytes.
// "plugin:updater|install": `updateRid`, `bytesRid` (`restartAfterInstall`
// changes nothing: the page relaunches); closes the bytes once installed.
// "plugin:updater|download_and_install": both at once, keeping nothing.
// Runs on `pool`; UpdaterState and ResourceTable are looked up in `states`.
void register_updater_commands(Dispatcher& dispatcher, const ManagedStates& states, WorkerPool& pool,
                               ChannelSink& channels);

// The verified archive of one download, held for the install.
struct DownloadedBytes {
  std::string bytes;
};

// The answer for a found update held under `rid`, members in order:
// rid, currentVersion, version, date, body, rawJson (keys sorted).
Result<Json> update_metadata(const Update& update, ResourceId rid);

}  // namespace quillora_lib::updater
