#include "updater/updater.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "lib/bounded_json.hpp"
#include "updater/fetch.hpp"

#ifndef QUILLORA_UPDATE_MAX_DOWNLOAD
#define QUILLORA_UPDATE_MAX_DOWNLOAD (1024ull << 20)
#endif

#include "lib/path_text.hpp"

namespace quillora_lib::updater {

namespace {

bool token_char(unsigned char c) {
  if (std::isalnum(c)) return true;
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The document in `body`, or the Json failure that ends the check.
Result<Json> parse_document(const std::string& body) {
  if (json_nests_deeper_than(body, kMaxJsonDepth))
    return error(ErrorKind::Json, "recursion limit exceeded: nested deeper than " + std::to_string(kMaxJsonDepth));
  try {
    return Json::parse(body);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // nlohmann prefixes its own code ("[json.exception.parse_error.101] ").
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    return error(ErrorKind::Json, what);
  }
}

}  // namespace

std::size_t max_download_of_build() { return static_cast<std::size_t>(QUILLORA_UPDATE_MAX_DOWNLOAD); }

void HeaderMap::insert(std::string name, std::string value) {
  name = ascii_lower(std::move(name));
  for (auto& entry : entries_)
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  entries_.emplace_back(std::move(name), std::move(value));
}

void HeaderMap::append(std::string name, std::string value) {
  entries_.emplace_back(ascii_lower(std::move(name)), std::move(value));
}

bool HeaderMap::contains(const std::string& name) const {
  const std::string wanted = ascii_lower(name);
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == wanted; });
}

std::optional<Error> check_header(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return token_char(static_cast<unsigned char>(c)); }))
    return error(ErrorKind::HttpRequest, "invalid HTTP header name");
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return error(ErrorKind::HttpRequest, "failed to parse header value");
  return std::nullopt;
}

Result<std::shared_ptr<UpdaterState>> make_updater_state(const Json& section, const Version& current_version,
                                                         std::optional<std::string> program) {
  auto config = read_config(section);
  if (failed(config)) return std::get<Error>(config);
  auto state = std::make_shared<UpdaterState>();
  state->current_version = current_version;
  state->config = std::move(std::get<Config>(config));
  state->program = std::move(program);
  return state;
}

std::optional<std::string> install_folder_of(const std::string& program) {
  auto parent = [](const std::string& path) -> std::optional<std::string> {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    return path.substr(0, slash);
  };
  if (program.empty() || program[0] != '/') return std::nullopt;
  auto folder = parent(program);
  if (!folder) return std::nullopt;
  if (folder->substr(folder->find_last_of('/') + 1) == "bin") folder = parent(*folder);
  return folder;
}

std::string fill_placeholders(const std::string& url, const std::string& version_text, const std::string& target) {
  std::string out = url;
  const std::pair<const char*, std::string> names[] = {
      {"current_version", version_text}, {"target", target}, {"arch", kArchName}, {"bundle_type", kPackageKind}};
  for (const auto& [name, value] : names) replace_all(out, std::string("%7B%7B") + name + "%7D%7D", value);
  for (const auto& [name, value] : names) replace_all(out, std::string("{{") + name + "}}", value);
  return out;
}

UpdaterBuilder::UpdaterBuilder(const UpdaterState& state)
    : current_version_(state.current_version),
      config_(state.config),
      headers_(state.headers),
      target_(state.target),
      comparator_(state.comparator),
      program_(state.program),
      max_download_(state.max_download) {}

std::optional<Error> UpdaterBuilder::header(const std::string& name, const std::string& value) {
  if (auto bad = check_header(name, value)) return bad;
  headers_.insert(name, value);
  return std::nullopt;
}

UpdaterBuilder& UpdaterBuilder::headers(HeaderMap map) {
  headers_ = std::move(map);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::timeout(std::chrono::milliseconds t) {
  timeout_ = t;
  return *this;
}
UpdaterBuilder& UpdaterBuilder::proxy(std::string url) {
  proxy_ = std::move(url);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::target(std::string t) {
  target_ = std::move(t);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::version_comparator(VersionComparator c) {
  comparator_ = std::move(c);
  return *this;
}

Result<Updater> UpdaterBuilder::build() const {
  if (config_.endpoints.empty()) return error(ErrorKind::NoEndpoints);
  if (!program_) return error(ErrorKind::Io, "the path of the running program could not be determined");
  auto folder = install_folder_of(*program_);
  if (!folder) return error(ErrorKind::NoInstallTarget);
  Updater u;
  u.current_version_ = current_version_;
  u.config_ = config_;
  u.headers_ = headers_;
  u.target_ = target_;
  u.comparator_ = comparator_;
  u.timeout_ = timeout_;
  u.proxy_ = proxy_;
  u.extract_path_ = *folder;
  u.max_download_ = max_download_;
  return u;
}

std::vector<std::string> Updater::platform_keys() const {
  if (target_) return {*target_};
  const std::string base = std::string(kOsName) + "-" + kArchName;
  return {base + "-" + kPackageKind, base};
}

Result<std::optional<Update>> Updater::check() const {
  HeaderMap headers = headers_;
  if (!headers.contains("accept")) headers.insert("accept", "application/json");
  const std::string target = target_.value_or(kOsName);

  FetchSettings settings;
  settings.headers = headers.entries();
  if (timeout_) settings.timeout_ms = static_cast<long>(timeout_->count());
  settings.proxy = proxy_;
  settings.allow_http = config_.dangerous_insecure_transport_protocol;
  settings.max_body = kMaxReleaseDocument;

  std::optional<Error> last_error;
  std::optional<RemoteRelease> release;
  Json raw;
  for (const Url& endpoint : config_.endpoints) {
    const std::string asked =
        fill_placeholders(endpoint.text, encode_version_text(version_text(current_version_)), target);
    auto url = parse_url(asked);
    if (failed(url)) return std::get<Error>(url);

    auto fetched = fetch(std::get<Url>(url), settings);
    if (auto* failure = std::get_if<FetchFailure>(&fetched)) {
      if (failure->stage == FetchFailure::Stage::Send) {
        last_error = error(ErrorKind::HttpClient, failure->text);
        continue;
      }
      return error(ErrorKind::HttpClient, failure->text);
    }
    const Fetched& answer = std::get<Fetched>(fetched);
    if (answer.status == 204) return std::optional<Update>();
    if (answer.status < 200 || answer.status > 299) continue;

    auto document = parse_document(answer.body);
    if (failed(document)) return std::get<Error>(document);
    auto read = read_release(std::get<Json>(document));
    if (failed(read)) {
      last_error = std::get<Error>(read);
      continue;
    }
    raw = std::move(std::get<Json>(document));
    release = std::move(std::get<RemoteRelease>(read));
    last_error.reset();
    break;
  }
  if (last_error) return *last_error;
  if (!release) return error(ErrorKind::NoValidRelease);

  const bool is_update =
      comparator_ ? comparator_(current_version_, *release) : compare_versions(release->version, current_version_) > 0;

  // The platform is chosen whatever the decision, so a document without an
  // entry for this platform is an error even when it offers nothing new.
  std::optional<std::pair<Url, std::string>> chosen;
  if (target_) {
    auto url = release->download_url(*target_);
    if (failed(url)) return std::get<Error>(url);
    auto signature = release->signature_for(*target_);
    if (failed(signature)) return std::get<Error>(signature);
    chosen.emplace(std::get<Url>(url), std::get<std::string>(signature));
  } else {
    const auto keys = platform_keys();
    for (const auto& key : keys) {
      auto url = release->download_url(key);
      auto signature = release->signature_for(key);
      if (!failed(url) && !failed(signature)) {
        chosen.emplace(std::get<Url>(url), std::get<std::string>(signature));
        break;
      }
    }
    if (!chosen) return Error{ErrorKind::FallbackPlatformsMissing, {}, keys};
  }
  if (!is_update) return std::optional<Update>();

  Update update;
  update.current_version = version_text(current_version_);
  update.version = version_text(release->version);
  update.date = release->pub_date;
  update.body = release->notes;
  update.raw_json = std::move(raw);
  update.download_url = chosen->first;
  update.signature = chosen->second;
  update.target = target;
  update.config = config_;
  update.headers = headers_;
  update.proxy = proxy_;
  update.extract_path = extract_path_;
  update.max_download = max_download_;
  return std::optional<Update>(std::move(update));
}

}  // namespace quillora_lib::updater
