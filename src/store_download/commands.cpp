/*
 * Connects the cache and download functions to named commands. A command that takes a document
 * first turns it into a checked descriptor and answers with the refusal if that fails; then it
 * calls one function and turns an error text into a failure reply. The handlers share one context,
 * which is how a cancel reaches a download that is already running.
 */
#include "store_download/commands.hpp"

#include "store_download/cache.hpp"

namespace quillora_lib::store_download {

namespace {

CommandReply fail(const std::string& text) { return CommandReply::failure(Json(text)); }

// The checked descriptor of the call's document, or the refusal (before any
// folder, file, request or the one-download flag is touched).
std::variant<DownloadDescriptor, CommandReply> descriptor_of(const CommandRequest& req, const StoreContext& store) {
  const std::string document = arg_string(req, "document");
  auto d = read_descriptor(document);
  // An unreadable document and one that breaks a rule get the same "invalid" answer.
  if (!d || !valid(*d, store.settings.stream_endpoint())) return fail(failure("invalid"));
  return *d;
}

}  // namespace

// Each handler that captures the context keeps it alive, but the context holds its event sink by
// reference, so the sink must outlive them.
void register_store_download_commands(Dispatcher& dispatcher, WorkerPool& web_calls,
                                      std::shared_ptr<StoreContext> store) {
  dispatcher.add("store_asset_download", web_calls, [store](const CommandRequest& req) {
    auto d = descriptor_of(req, *store);
    if (auto* refused = std::get_if<CommandReply>(&d)) return *refused;
    // The document is passed on as received because it becomes the request body; the descriptor is
    // what the answer is checked against.
    auto bytes = download(arg_string(req, "document"), std::get<DownloadDescriptor>(d), store->settings, store->flags,
                          store->events);
    if (auto* text = std::get_if<std::string>(&bytes)) return fail(*text);
    return CommandReply::raw(std::move(std::get<Bytes>(bytes)));
  });
  // The cache commands read and hash up to 128 MiB: on the pool, not the
  // main thread, and outside the one-download flag.
  dispatcher.add("store_asset_cached", CommandMode::Async, [store](const CommandRequest& req) {
    auto d = descriptor_of(req, *store);
    if (auto* refused = std::get_if<CommandReply>(&d)) return *refused;
    auto cached = read_cached(store->settings.cache_dir(), std::get<DownloadDescriptor>(d));
    if (auto* text = std::get_if<std::string>(&cached)) return fail(*text);
    auto& bytes = std::get<std::optional<Bytes>>(cached);
    // A miss answers null and not an empty body, so the caller can tell it from file bytes.
    return bytes ? CommandReply::raw(std::move(*bytes)) : CommandReply::value(nullptr);
  });
  dispatcher.add("store_asset_promote", CommandMode::Async, [store](const CommandRequest& req) {
    auto d = descriptor_of(req, *store);
    if (auto* refused = std::get_if<CommandReply>(&d)) return *refused;
    if (auto error = promote(store->settings.cache_dir(), std::get<DownloadDescriptor>(d))) return fail(*error);
    return CommandReply::value(nullptr);
  });
  dispatcher.add("store_asset_discard", CommandMode::Async, [store](const CommandRequest& req) {
    auto d = descriptor_of(req, *store);
    if (auto* refused = std::get_if<CommandReply>(&d)) return *refused;
    discard(store->settings.cache_dir(), std::get<DownloadDescriptor>(d));
    return CommandReply::value(nullptr);
  });
  dispatcher.add("store_asset_cancel", CommandMode::Sync, [store](const CommandRequest&) {
    // Only sets the flag, without waiting for the download to end. A download clears it when it
    // starts, so a cancel sent while none runs does not stop the next one.
    store->flags.cancel = true;
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::store_download
