#include "updater/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quillora_lib::updater {

namespace {

constexpr const char* kCheck = "plugin:updater|check";

// The value under `key`, or nothing when absent or null.
const Json* optional_arg(const CommandRequest& req, const char* key) {
  if (!req.args.is_object()) return nullptr;
  auto it = req.args.find(key);
  if (it == req.args.end() || it->is_null()) return nullptr;
  return &*it;
}

struct CheckArgs {
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::uint64_t> timeout_ms;
  std::optional<std::string> proxy;
  std::optional<std::string> target;
  bool allow_downgrades = false;
};

// Every argument is read, in order, before anything else happens.
CheckArgs read_check_args(const CommandRequest& req) {
  CheckArgs a;
  if (const Json* h = optional_arg(req, "headers")) {
    if (!h->is_array()) throw ArgumentError(req.name, "headers", "invalid type: expected a sequence of pairs");
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        throw ArgumentError(req.name, "headers", "each header must be a sequence of two strings [name, value]");
      a.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (optional_arg(req, "timeout")) a.timeout_ms = arg_u64(req, "timeout");
  a.proxy = arg_optional_string(req, "proxy");
  a.target = arg_optional_string(req, "target");
  if (optional_arg(req, "allowDowngrades")) a.allow_downgrades = arg_bool(req, "allowDowngrades");
  return a;
}

// Objects with their members in ascending order of key, at every depth.
Json sorted(const Json& v) {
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

bool same_version(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre_release == b.pre_release &&
         a.build == b.build;
}

CommandReply check(const CommandRequest& req, const ManagedStates& states) {
  const CheckArgs args = read_check_args(req);
  UpdaterBuilder builder(states.get<UpdaterState>());
  for (const auto& [name, value] : args.headers)
    if (auto bad = builder.header(name, value)) return failure(*bad);
  if (args.timeout_ms) {
    const auto limit = std::min<std::uint64_t>(*args.timeout_ms, std::numeric_limits<long>::max());
    builder.timeout(std::chrono::milliseconds(static_cast<long>(limit)));
  }
  if (args.proxy) {
    auto url = parse_url(*args.proxy);
    if (failed(url)) return failure(std::get<Error>(url));
    builder.proxy(std::get<Url>(url).text);
  }
  if (args.target) builder.target(*args.target);
  if (args.allow_downgrades)
    builder.version_comparator(
        [](const Version& current, const RemoteRelease& release) { return !same_version(current, release.version); });

  auto updater = builder.build();
  if (failed(updater)) return failure(std::get<Error>(updater));
  auto found = std::get<Updater>(updater).check();
  if (failed(found)) return failure(std::get<Error>(found));
  auto& update = std::get<std::optional<Update>>(found);
  if (!update) return CommandReply::value(nullptr);

  // Every step that can fail comes before the Update enters the table.
  auto answer = update_metadata(*update, 0);
  if (failed(answer)) return failure(std::get<Error>(answer));
  Json metadata = std::move(std::get<Json>(answer));
  metadata["rid"] = states.get<ResourceTable>().add(std::make_shared<Update>(std::move(*update)));
  return CommandReply::value(std::move(metadata));
}

}  // namespace

Json section_of_build(const config::AppConfig& app) {
  Json section = compiled_section(app);
#ifdef QUILLORA_TEST_HOOKS
  if (const char* endpoint = std::getenv("QUILLORA_TEST_UPDATE_ENDPOINT")) {
    auto url = parse_url(endpoint);
    if (!failed(url) && std::get<Url>(url).scheme == "http" && std::get<Url>(url).host == "127.0.0.1") {
      section["endpoints"] = Json::array({std::string(endpoint)});
      section["dangerousInsecureTransportProtocol"] = true;
    } else {
      std::fprintf(stderr, "[quillora] the test update endpoint is not an http address on 127.0.0.1; ignored\n");
    }
  }
#endif
  return section;
}

std::optional<std::string> manage_updater_state(ManagedStates& states, const Json& section,
                                                const config::AppConfig& app, std::optional<std::string> program) {
  auto state = make_updater_state(section, app.semver, std::move(program));
  if (failed(state)) return initialisation_failure_text(std::get<Error>(state));
  states.manage(std::get<std::shared_ptr<UpdaterState>>(state));
  return std::nullopt;
}

Result<Json> update_metadata(const Update& update, ResourceId rid) {
  Json date = nullptr;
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

void register_updater_commands(Dispatcher& dispatcher, const ManagedStates& states, WorkerPool& pool) {
  dispatcher.add(kCheck, pool, [&states](const CommandRequest& req) { return check(req, states); });
}

}  // namespace quillora_lib::updater
