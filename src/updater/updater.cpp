/*
 * Runs the update check, from the configuration to an Update that describes the download.
 * make_updater_state reads the configuration into a shared state; an UpdaterBuilder starts from
 * that state's values and takes overrides, and build() adds the install folder worked out from the
 * program's path. Updater::check then asks the endpoints in order until one gives a readable
 * release, picks this platform's download, compares versions and copies what the later download
 * needs into the Update.
 */
#include "updater/updater.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "lib/bounded_json.hpp"
#include "updater/fetch.hpp"

#ifndef QUILLORA_UPDATE_MAX_DOWNLOAD
// 1024 MiB, that is 1 GiB, unless the build defines its own limit.
#define QUILLORA_UPDATE_MAX_DOWNLOAD (1024ull << 20)
#endif

#include "lib/path_text.hpp"

namespace quillora_lib::updater {

namespace {

// The characters HTTP allows in a header name. Zero is excluded by hand because strchr would find
// the terminator of the list and report a match.
bool token_char(unsigned char c) {
  if (std::isalnum(c)) return true;
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The search resumes after the inserted text, so a value that contains `from` is not expanded
// again. `from` must not be empty: it would be found at every position and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The document in `body`, or the Json failure that ends the check.
Result<Json> parse_document(const std::string& body) {
  // Checked on the raw text, before the parser builds anything from it.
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

// Names are stored in lower case, which makes lookups ignore case. The first entry of the name is
// replaced where it stands; append() adds without looking, so a name can occur several times.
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
  // Control characters other than tab are refused, since a line break would end the header and
  // begin another. The bytes are read as unsigned so that those from 0x80 up pass instead of
  // comparing as negative.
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

// The program's folder, or the one above when that is named "bin": "/opt/q/app" and
// "/opt/q/bin/app" both give "/opt/q". A relative path gives nothing, and so do "/app" and
// "/bin/app", whose install folder would be the root.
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

// Fills both spellings of the braces, percent-encoded (upper-case hex) and plain; names not in the
// list stay as they are. With target "linux", "/%7B%7Btarget%7D%7D/x" becomes "/linux/x".
std::string fill_placeholders(const std::string& url, const std::string& version_text, const std::string& target) {
  std::string out = url;
  const std::pair<const char*, std::string> names[] = {
      {"current_version", version_text}, {"target", target}, {"arch", kArchName}, {"bundle_type", kPackageKind}};
  for (const auto& [name, value] : names) replace_all(out, std::string("%7B%7B") + name + "%7D%7D", value);
  for (const auto& [name, value] : names) replace_all(out, std::string("{{") + name + "}}", value);
  return out;
}

// The settings are filled by position, so this list must follow the order of their declaration.
// The two nullopt values start unset rather than coming from the state.
UpdaterBuilder::UpdaterBuilder(const UpdaterState& state)
    : settings_{state.current_version, state.config,           state.headers,        state.target,
                state.comparator,      std::nullopt,           std::nullopt,         state.max_download,
                state.check_deadline,  state.download_min_rate, state.check_shares},
      program_(state.program) {}

std::optional<Error> UpdaterBuilder::header(const std::string& name, const std::string& value) {
  if (auto bad = check_header(name, value)) return bad;
  settings_.headers.insert(name, value);
  return std::nullopt;
}

// Replaces the whole map, so headers set earlier through header() are lost; to use both, call this
// first.
UpdaterBuilder& UpdaterBuilder::headers(HeaderMap map) {
  settings_.headers = std::move(map);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::timeout(std::chrono::milliseconds t) {
  settings_.timeout = t;
  return *this;
}
UpdaterBuilder& UpdaterBuilder::proxy(std::string url) {
  settings_.proxy = std::move(url);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::target(std::string t) {
  settings_.target = std::move(t);
  return *this;
}
UpdaterBuilder& UpdaterBuilder::version_comparator(VersionComparator c) {
  settings_.comparator = std::move(c);
  return *this;
}

// Finds a missing endpoint, program path or install folder before any request is made. The
// settings are copied, so the same builder can build again.
Result<Updater> UpdaterBuilder::build() const {
  if (settings_.config.endpoints.empty()) return error(ErrorKind::NoEndpoints);
  if (!program_) return error(ErrorKind::Io, "the path of the running program could not be determined");
  auto folder = install_folder_of(*program_);
  if (!folder) return error(ErrorKind::NoInstallTarget);
  Updater u;
  u.settings_ = settings_;
  u.extract_path_ = *folder;
  return u;
}

// Most specific key first: system-arch-kind, then system-arch. A target set by the caller is the
// only key, with no fallback.
std::vector<std::string> Updater::platform_keys() const {
  if (settings_.target) return {*settings_.target};
  const std::string base = std::string(kOsName) + "-" + kArchName;
  return {base + "-" + kPackageKind, base};
}

Result<std::optional<Update>> Updater::check() const {
  HeaderMap headers = settings_.headers;
  // The caller's own accept header wins. The default goes into this local copy and so is not part
  // of the headers handed on in the Update.
  if (!headers.contains("accept")) headers.insert("accept", "application/json");
  // Fills the {{target}} placeholder and Update::target. Unset, it is the system name alone,
  // unlike the platform keys, which add the architecture.
  const std::string target = settings_.target.value_or(kOsName);

  FetchSettings settings;
  settings.headers = headers.entries();
  settings.timeout_ms = static_cast<long>(settings_.timeout.value_or(settings_.check_deadline).count());
  settings.proxy = settings_.proxy;
  settings.allow_http = settings_.config.dangerous_insecure_transport_protocol;
  settings.max_body = kMaxReleaseDocument;

  std::optional<Error> last_error;
  std::optional<RemoteRelease> release;
  Json raw;
  for (const Url& endpoint : settings_.config.endpoints) {
    const std::string asked =
        fill_placeholders(endpoint.text, encode_version_text(version_text(settings_.current_version)), target);
    // Parsed again because filling the placeholders changed the text. A failure here ends the
    // check instead of moving to the next endpoint.
    auto url = parse_url(asked);
    if (failed(url)) return std::get<Error>(url);

    std::optional<ServerShares::Share> share =
        settings_.check_shares ? settings_.check_shares->take(std::get<Url>(url)) : std::nullopt;
    // A server at its limit is passed over without waiting, and the next endpoint is tried;
    // without check_shares there is no limit.
    if (settings_.check_shares && !share) {
      last_error = error(ErrorKind::HttpClient, "error sending request for url (" + std::get<Url>(url).text +
                                                    "): the server has not yet answered " +
                                                    std::to_string(settings_.check_shares->per_server()) +
                                                    " earlier checks");
      continue;
    }
    auto fetched = fetch(std::get<Url>(url), settings);
    // Given back as soon as the fetch returns, so that reading the answer does not count against
    // the server.
    share.reset();
    if (auto* failure = std::get_if<FetchFailure>(&fetched)) {
      // A failure in the Send stage lets the next endpoint try; one in a later stage ends the
      // check.
      if (failure->stage == FetchFailure::Stage::Send) {
        last_error = error(ErrorKind::HttpClient, failure->text);
        continue;
      }
      return error(ErrorKind::HttpClient, failure->text);
    }
    const Fetched& answer = std::get<Fetched>(fetched);
    // 204 means nothing new: it ends the check as a success, even if an earlier endpoint failed.
    if (answer.status == 204) return std::optional<Update>();
    // Other statuses are skipped without recording an error: if every endpoint answers 404, the
    // result is NoValidRelease, but an earlier recorded failure is still the one reported.
    if (answer.status < 200 || answer.status > 299) continue;

    auto document = parse_document(answer.body);
    if (failed(document)) return std::get<Error>(document);
    auto read = read_release(std::get<Json>(document));
    // JSON that is not a valid release moves on to the next endpoint, whereas a body that is not
    // JSON at all has already ended the check above.
    if (failed(read)) {
      last_error = std::get<Error>(read);
      continue;
    }
    raw = std::move(std::get<Json>(document));
    release = std::move(std::get<RemoteRelease>(read));
    // Failures of earlier endpoints no longer matter; left set, the error would be returned below
    // despite the release.
    last_error.reset();
    break;
  }
  if (last_error) return *last_error;
  if (!release) return error(ErrorKind::NoValidRelease);

  // A comparator decides alone and may accept the same or an older version; without one, only a
  // newer version counts.
  const bool is_update =
      settings_.comparator ? settings_.comparator(settings_.current_version, *release) : compare_versions(release->version, settings_.current_version) > 0;

  // The platform is chosen whatever the decision, so a document without an
  // entry for this platform is an error even when it offers nothing new.
  std::optional<std::pair<Url, std::string>> chosen;
  if (settings_.target) {
    auto url = release->download_url(*settings_.target);
    if (failed(url)) return std::get<Error>(url);
    auto signature = release->signature_for(*settings_.target);
    if (failed(signature)) return std::get<Error>(signature);
    chosen.emplace(std::get<Url>(url), std::get<std::string>(signature));
  } else {
    // The first key with an entry wins, so a document listing only system-arch is matched on the
    // second turn. In the dynamic form the first key already succeeds. If none match, the error
    // carries all the keys tried.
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
  update.current_version = version_text(settings_.current_version);
  update.version = version_text(release->version);
  update.date = release->pub_date;
  update.body = release->notes;
  update.raw_json = std::move(raw);
  update.download_url = chosen->first;
  update.signature = chosen->second;
  update.target = target;
  update.config = settings_.config;
  update.headers = settings_.headers;
  update.proxy = settings_.proxy;
  update.extract_path = extract_path_;
  update.max_download = settings_.max_download;
  update.min_rate = settings_.download_min_rate;
  return std::optional<Update>(std::move(update));
}

}  // namespace quillora_lib::updater
