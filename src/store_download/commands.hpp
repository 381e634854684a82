#pragma once
// Registers the store commands: `store_asset_download`, `store_asset_cached`,
// `store_asset_promote`, `store_asset_discard` (each {document}) and
// `store_asset_cancel`. File bytes are answered raw; failures are the texts
// "store_download:" and a reason word.
#include <memory>

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "store_download/download.hpp"

namespace quillora_lib::store_download {

struct StoreContext {
  StoreSettings settings;
  EventSink& events;
  DownloadFlags flags;

  StoreContext(StoreSettings s, EventSink& e) : settings(std::move(s)), events(e) {}
};

// The download waits on the network: it runs on the web-call pool, never on
// the one file operations use; the cache commands stay with the files.
void register_store_download_commands(Dispatcher& dispatcher, WorkerPool& web_calls,
                                      std::shared_ptr<StoreContext> store);

}  // namespace quillora_lib::store_download
