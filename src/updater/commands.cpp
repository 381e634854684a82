/*
 * Answers the page's update commands. A check stores the Update it finds in the ResourceTable and
 * answers its id, a download turns that id into stored archive bytes with an id of their own, and
 * an install takes both ids; download_and_install joins the last two steps without storing the
 * bytes. Command arguments are read before the work starts, and update errors come back as failure
 * replies. UpdaterState has to be registered through manage_updater_state before a check or an
 * install runs, since both look it up.
 */
#include "updater/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "updater/download.hpp"
#include "updater/install.hpp"

namespace quillora_lib::updater {

namespace {

constexpr const char* kCheck = "plugin:updater|check";
constexpr const char* kDownload = "plugin:updater|download";
constexpr const char* kInstall = "plugin:updater|install";
constexpr const char* kDownloadAndInstall = "plugin:updater|download_and_install";

// The value under `key`, or nothing when absent or null.
const Json* optional_arg(const CommandRequest& req, const char* key) {
  // Arguments that are not an object count as none given. The pointer returned leads into
  // req.args, so it is good only as long as the request.
  if (!req.args.is_object()) return nullptr;
  auto it = req.args.find(key);
  if (it == req.args.end() || it->is_null()) return nullptr;
  return &*it;
}

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// `headers`: [[name, value], …], or nothing when absent or null.
std::optional<HeaderPairs> header_pairs(const CommandRequest& req) {
  const Json* h = optional_arg(req, "headers");
  // Absent and empty differ for a download: nothing keeps the headers of the check, while []
  // replaces them with none.
  if (!h) return std::nullopt;
  if (!h->is_array()) throw ArgumentError(req.name, "headers", "invalid type: expected a sequence of pairs");
  HeaderPairs pairs;
  for (const auto& pair : *h) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      throw ArgumentError(req.name, "headers", "each header must be a sequence of two strings [name, value]");
    pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return pairs;
}

std::optional<std::chrono::milliseconds> timeout_arg(const CommandRequest& req) {
  if (!optional_arg(req, "timeout")) return std::nullopt;
  // Clamped before the cast so that a huge value cannot turn negative: where long has 32 bits,
  // 5000000000 becomes 2147483647 ms.
  const auto limit = std::min<std::uint64_t>(arg_u64(req, "timeout"), std::numeric_limits<long>::max());
  return std::chrono::milliseconds(static_cast<long>(limit));
}

struct CheckArgs {
  HeaderPairs headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
  bool allow_downgrades = false;
};

// Every argument is read, in order, before anything else happens.
CheckArgs read_check_args(const CommandRequest& req) {
  CheckArgs a;
  a.headers = header_pairs(req).value_or(HeaderPairs{});
  a.timeout = timeout_arg(req);
  a.proxy = arg_optional_string(req, "proxy");
  a.target = arg_optional_string(req, "target");
  // The guard makes null count as absent, which leaves the default of false.
  if (optional_arg(req, "allowDowngrades")) a.allow_downgrades = arg_bool(req, "allowDowngrades");
  return a;
}

// Objects with their members in ascending order of key, at every depth.
Json sorted(const Json& v) {
  // Array items keep their order, since it carries meaning; only the objects inside them are
  // sorted.
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(sorted(item));
    return out;
  }
  if (!v.is_object()) return v;
  std::vector<std::string> keys;
  for (const auto& [key, value] : v.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  Json out = Json::object();
  for (const auto& key : keys) out[key] = sorted(v.at(key));
  return out;
}

CommandReply failure(const Error& e) { return CommandReply::failure(Json(e.text())); }

// Build metadata counts too, so 1.2.0+1 and 1.2.0+2 are different versions here.
bool same_version(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre_release == b.pre_release &&
         a.build == b.build;
}

CommandReply check(const CommandRequest& req, const ManagedStates& states) {
  const CheckArgs args = read_check_args(req);
  UpdaterBuilder builder(states.get<UpdaterState>());
  // A bad header or proxy ends the command here, before the updater is built or a server is asked.
  for (const auto& [name, value] : args.headers)
    if (auto bad = builder.header(name, value)) return failure(*bad);
  if (args.timeout) builder.timeout(*args.timeout);
  if (args.proxy) {
    auto url = parse_url(*args.proxy);
    if (failed(url)) return failure(std::get<Error>(url));
    builder.proxy(std::get<Url>(url).text);
  }
  if (args.target) builder.target(*args.target);
  // Accepts a release that differs from the running version in either direction: with 1.4.0
  // running, 1.3.0 is offered as well, and only 1.4.0 itself is not.
  if (args.allow_downgrades)
    builder.version_comparator(
        [](const Version& current, const RemoteRelease& release) { return !same_version(current, release.version); });

  auto updater = builder.build();
  if (failed(updater)) return failure(std::get<Error>(updater));
  auto found = std::get<Updater>(updater).check();
  if (failed(found)) return failure(std::get<Error>(found));
  auto& update = std::get<std::optional<Update>>(found);
  // No update is a success with the value null, and nothing enters the table.
  if (!update) return CommandReply::value(nullptr);

  // Every step that can fail comes before the Update enters the table.
  auto answer = update_metadata(*update, 0);
  if (failed(answer)) return failure(std::get<Error>(answer));
  Json metadata = std::move(std::get<Json>(answer));
  // Replaces the 0 passed to update_metadata. The member already exists, so "rid" keeps its place
  // at the front. The Update can be moved away now because the metadata has been built from it.
  metadata["rid"] = states.get<ResourceTable>().add(std::make_shared<Update>(std::move(*update)));
  return CommandReply::value(std::move(metadata));
}

Error invalid_resource(ResourceId rid) {
  return error(ErrorKind::Shell, "The resource id " + std::to_string(rid) + " is invalid.");
}

// The Update under `rid` with the command's overrides: header pairs that
// replace the check's headers as a whole (a repeated name keeps both) and a
// time-out.
Result<Update> overridden_update(const ManagedStates& states, ResourceId rid,
                                 const std::optional<HeaderPairs>& pairs,
                                 std::optional<std::chrono::milliseconds> timeout) {
  auto held = states.get<ResourceTable>().get<Update>(rid);
  if (!held) return invalid_resource(rid);
  // Works on a copy, so the overrides hold for this one download and the Update in the table keeps
  // its own headers and time-out for a later call.
  Update update = *held;
  if (pairs) {
    // Filled completely before it replaces the old headers; append rather than set is what lets a
    // repeated name keep both values.
    HeaderMap headers;
    for (const auto& [name, value] : *pairs) {
      // The error kind hangs on the exact wording of check_header's detail. If that text changes,
      // a bad name is reported as BadHeaderValue.
      if (auto bad = check_header(name, value))
        return error(bad->detail == "invalid HTTP header name" ? ErrorKind::BadHeaderName : ErrorKind::BadHeaderValue,
                     bad->detail);
      headers.append(name, value);
    }
    update.headers = std::move(headers);
  }
  // Without an override the time-out carried by the Update stays in force.
  if (timeout) update.timeout = timeout;
  return update;
}

// Downloads with progress on `channel`: "Started" with the declared length
// before the first piece, "Progress" for each piece, "Finished" after the
// last. A page that dropped the channel does not stop the download.
Result<std::string> download_with_events(const Update& update, const std::shared_ptr<Channel>& channel) {
  // Shared by reference with the piece callback, so it must outlive the whole fetch. For pieces of
  // 4096 and 1000 bytes with 5096 declared, the page gets Started 5096, Progress 4096, Progress
  // 1000 and Finished; it has to add up the pieces itself.
  bool started = false;
  return fetch_archive(
      update,
      [&](std::size_t piece, std::optional<std::uint64_t> declared) {
        // The length comes with each piece but is sent once, as null when the server declared
        // none. A download without a single piece sends no "Started".
        if (!started) {
          started = true;
          channel->send(Json{{"event", "Started"},
                             {"data", Json{{"contentLength", declared ? Json(*declared) : Json(nullptr)}}}});
        }
        channel->send(Json{{"event", "Progress"}, {"data", Json{{"chunkLength", piece}}}});
      },
      [&] { channel->send(Json{{"event", "Finished"}}); });
}

CommandReply download(const CommandRequest& req, const ManagedStates& states, ChannelSink& channels) {
  const ResourceId rid = arg_u32(req, "rid");
  auto channel = arg_channel(req, "onEvent", channels);
  auto pairs = header_pairs(req);
  auto timeout = timeout_arg(req);
  auto update = overridden_update(states, rid, pairs, timeout);
  if (failed(update)) return failure(std::get<Error>(update));
  auto bytes = download_with_events(std::get<Update>(update), channel);
  if (failed(bytes)) return failure(std::get<Error>(bytes));
  // The archive is moved, not copied, into the object the table will share. The Update stays in
  // the table too, as the install needs its id again.
  auto held = std::make_shared<DownloadedBytes>();
  held->bytes = std::move(std::get<std::string>(bytes));
  return CommandReply::value(states.get<ResourceTable>().add(std::move(held)));
}

// Shared by both install commands. An unknown program path fails before install_archive is called,
// and the lock comes from the one UpdaterState, so installs from different calls use the same
// lock. `bytes` is only a view: the caller keeps the archive alive until this returns.
std::optional<Error> install(const Update& update, std::string_view bytes, UpdaterState& state) {
  if (!state.program) return error(ErrorKind::Io, "the path of the running program could not be determined");
  return install_archive({update.extract_path, *state.program, bytes}, system_install_steps(), state.install_lock);
}

CommandReply install_command(const CommandRequest& req, const ManagedStates& states) {
  const ResourceId update_rid = arg_u32(req, "updateRid");
  const ResourceId bytes_rid = arg_u32(req, "bytesRid");
  // Read for its type check alone; the result is dropped.
  if (optional_arg(req, "restartAfterInstall")) arg_bool(req, "restartAfterInstall");
  auto& table = states.get<ResourceTable>();
  // These shared references keep the Update and the bytes alive during the install, even if their
  // ids are closed meanwhile.
  auto update = table.get<Update>(update_rid);
  if (!update) return failure(invalid_resource(update_rid));
  auto bytes = table.get<DownloadedBytes>(bytes_rid);
  if (!bytes) return failure(invalid_resource(bytes_rid));
  if (auto bad = install(*update, bytes->bytes, states.get<UpdaterState>())) return failure(*bad);
  // Installed: the bytes go; after a failure they stay for another try.
  table.close(bytes_rid);
  return CommandReply::value(nullptr);
}

// The archive lives only in a local variable, so after a failed install another try has to
// download it again. The restart flag is still checked up front, so a wrong type is reported
// before the download and not after it.
CommandReply download_and_install(const CommandRequest& req, const ManagedStates& states, ChannelSink& channels) {
  const ResourceId rid = arg_u32(req, "rid");
  auto channel = arg_channel(req, "onEvent", channels);
  auto pairs = header_pairs(req);
  auto timeout = timeout_arg(req);
  if (optional_arg(req, "restartAfterInstall")) arg_bool(req, "restartAfterInstall");
  auto update = overridden_update(states, rid, pairs, timeout);
  if (failed(update)) return failure(std::get<Error>(update));
  auto bytes = download_with_events(std::get<Update>(update), channel);
  if (failed(bytes)) return failure(std::get<Error>(bytes));
  if (auto bad = install(std::get<Update>(update), std::get<std::string>(bytes), states.get<UpdaterState>()))
    return failure(*bad);
  return CommandReply::value(nullptr);
}

}  // namespace

Json section_of_build(const config::AppConfig& app) {
  Json section = compiled_section(app);
#ifdef QUILLORA_TEST_HOOKS
  if (const char* endpoint = std::getenv("QUILLORA_TEST_UPDATE_ENDPOINT")) {
    auto url = parse_url(endpoint);
    if (!failed(url) && std::get<Url>(url).scheme == "http" && std::get<Url>(url).host == "127.0.0.1") {
      section["endpoints"] = Json::array({std::string(endpoint)});
      // Needed with the line above, because read_config refuses an http endpoint unless this flag
      // is set.
      section["dangerousInsecureTransportProtocol"] = true;
    } else {
      std::fprintf(stderr, "[quillora] the test update endpoint is not an http address on 127.0.0.1; ignored\n");
    }
  }
  // Lets a test sign its archives with a throwaway key.
  if (const char* key = std::getenv("QUILLORA_TEST_UPDATE_PUBKEY")) section["pubkey"] = key;
#endif
  return section;
}

std::optional<std::string> manage_updater_state(ManagedStates& states, const Json& section,
                                                const config::AppConfig& app, std::optional<std::string> program) {
#ifdef QUILLORA_TEST_HOOKS
  // Lets a test install into a folder of its own.
  if (const char* stand_in = std::getenv("QUILLORA_TEST_UPDATE_PROGRAM")) program = stand_in;
#endif
  // On failure nothing is registered and the caller gets the text to show; an empty result means
  // success.
  auto state = make_updater_state(section, app.semver, std::move(program));
  if (failed(state)) return initialisation_failure_text(std::get<Error>(state));
  states.manage(std::get<std::shared_ptr<UpdaterState>>(state));
  return std::nullopt;
}

void remove_parked_copies_of(const ManagedStates& states) {
  const auto& state = states.get<UpdaterState>();
  // Without a known program path or install folder there is nothing to settle, and the call ends
  // silently.
  if (!state.program) return;
  auto folder = install_folder_of(*state.program);
  if (!folder) return;
  std::error_code ec;
  // settle_install_folder takes the program relative to the folder: /opt/app/bin/x in /opt/app
  // becomes bin/x. With the error code a file system failure skips the clean-up instead of
  // throwing.
  const auto program = std::filesystem::relative(*state.program, *folder, ec);
  if (!ec && !program.empty()) settle_install_folder(*folder, program);
}

Result<Json> update_metadata(const Update& update, ResourceId rid) {
  Json date = nullptr;
  // A missing date becomes null, but one that cannot be formatted fails the whole answer. That is
  // why check calls this before it stores the Update.
  if (update.date) {
    auto text = format_rfc3339(*update.date);
    if (!text) return error(ErrorKind::DateFormat);
    date = *text;
  }
  Json out = Json::object();
  out["rid"] = rid;
  out["currentVersion"] = update.current_version;
  out["version"] = update.version;
  out["date"] = date;
  out["body"] = update.body ? Json(*update.body) : Json(nullptr);
  out["rawJson"] = sorted(update.raw_json);
  return out;
}

// The handlers hold `states` and `channels` by reference and run later on `pool`, so both must
// outlive the handlers.
void register_updater_commands(Dispatcher& dispatcher, const ManagedStates& states, WorkerPool& pool,
                               ChannelSink& channels) {
  // A slow server holds at most its share of `pool` with its checks
  // (ServerShares), each for its deadline at most, so other checks are
  // answered meanwhile.
  dispatcher.add(kCheck, pool, [&states](const CommandRequest& req) { return check(req, states); });
  dispatcher.add(kDownload, pool,
                 [&states, &channels](const CommandRequest& req) { return download(req, states, channels); });
  dispatcher.add(kInstall, pool, [&states](const CommandRequest& req) { return install_command(req, states); });
  dispatcher.add(kDownloadAndInstall, pool, [&states, &channels](const CommandRequest& req) {
    return download_and_install(req, states, channels);
  });
}

}  // namespace quillora_lib::updater
