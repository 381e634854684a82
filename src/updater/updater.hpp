#pragma once
// The update component: its state for the life of the process, the builder
// each check makes from it, and the release check itself.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/json.hpp"
#include "updater/config.hpp"
#include "updater/date_time.hpp"
#include "updater/error.hpp"
#include "updater/fetch.hpp"
#include "updater/release.hpp"
#include "updater/server_shares.hpp"
#include "updater/url.hpp"
#include "updater/version.hpp"

namespace quillora_lib::updater {

// The platform this build runs on, as the update service names it.
inline constexpr const char* kOsName = "linux";
inline constexpr const char* kArchName = "x86_64";
// An install-folder archive.
inline constexpr const char* kPackageKind = "folder";
// The machine a release archive is for, as its signature's trusted comment
// names it ("target:linux-x86_64").
inline constexpr const char* kReleaseTarget = "linux-x86_64";

// A release check that has no time-out of its own ends after this long, so
// a server that never answers cannot hold it.
inline constexpr std::chrono::milliseconds kCheckDeadline{60000};

// A release document's body is read whole; past this it is refused.
inline constexpr std::size_t kMaxReleaseDocument = 4u << 20;

// The largest release archive a download holds in memory (a build setting).
std::size_t max_download_of_build();

// Decides whether a release is an update for the current version.
using VersionComparator = std::function<bool(const Version& current, const RemoteRelease& release)>;

// Header names compare without regard to case; a later value of a name
// replaces an earlier one, in the place of the first.
class HeaderMap {
 public:
  void insert(std::string name, std::string value);
  // Keeps an earlier value of the same name: both are sent.
  void append(std::string name, std::string value);
  bool contains(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The HttpRequest failure of a header name or value that HTTP does not allow.
std::optional<Error> check_header(const std::string& name, const std::string& value);

// One per process, made at start-up and never changed.
struct UpdaterState {
  Version current_version;
  Config config;
  std::optional<std::string> target;
  HeaderMap headers;
  VersionComparator comparator;
  // The running program as it was started, fixed at start-up: after an
  // install the program's own path names the parked copy.
  std::optional<std::string> program;
  std::size_t max_download = max_download_of_build();
  // How long a check may take without a time-out of its own, the slowest a
  // download may run, and how many checks may wait on one server.
  std::chrono::milliseconds check_deadline = kCheckDeadline;
  MinRate download_min_rate;
  std::shared_ptr<ServerShares> check_shares = std::make_shared<ServerShares>();
  // Held while an install runs: one install at a time.
  std::mutex install_lock;
};

// Reads and checks the configuration section; the failure stops start-up.
Result<std::shared_ptr<UpdaterState>> make_updater_state(const Json& section, const Version& current_version,
                                                         std::optional<std::string> program);

// The install folder of `program`: the folder holding it, or that folder's
// parent when it is named "bin"; nothing when there is none.
std::optional<std::string> install_folder_of(const std::string& program);

struct Update {
  std::string current_version;
  std::string version;
  std::optional<DateTime> date;
  std::optional<std::string> body;
  Json raw_json;
  Url download_url;
  std::string signature;
  std::string target;
  Config config;
  HeaderMap headers;
  std::optional<std::string> proxy;
  std::optional<std::chrono::milliseconds> timeout;  // none: only the minimum rate bounds the download
  std::string extract_path;
  std::size_t max_download = 0;
  MinRate min_rate;
};

class Updater;

// What a check carries from the builder to the updater it builds.
struct UpdaterSettings {
  Version current_version;
  Config config;
  HeaderMap headers;
  std::optional<std::string> target;
  VersionComparator comparator;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::size_t max_download = 0;
  std::chrono::milliseconds check_deadline = kCheckDeadline;
  MinRate download_min_rate;
  std::shared_ptr<ServerShares> check_shares;
};

class UpdaterBuilder {
 public:
  explicit UpdaterBuilder(const UpdaterState& state);

  // HttpRequest when the name or value is not one HTTP allows.
  std::optional<Error> header(const std::string& name, const std::string& value);
  UpdaterBuilder& headers(HeaderMap map);
  UpdaterBuilder& timeout(std::chrono::milliseconds t);
  UpdaterBuilder& proxy(std::string url);
  UpdaterBuilder& target(std::string t);
  UpdaterBuilder& version_comparator(VersionComparator c);

  Result<Updater> build() const;

 private:
  UpdaterSettings settings_;
  std::optional<std::string> program_;
};

class Updater {
 public:
  // Asks the endpoints in order; an Update, nothing when there is none, or
  // the error that ended the check.
  Result<std::optional<Update>> check() const;

  // The platform keys asked for, in order.
  std::vector<std::string> platform_keys() const;

 private:
  friend class UpdaterBuilder;
  UpdaterSettings settings_;
  std::string extract_path_;
};

// The endpoint's URL with its placeholders filled in, both as written and
// percent-encoded: {{current_version}}, {{target}}, {{arch}}, {{bundle_type}}.
std::string fill_placeholders(const std::string& url, const std::string& version_text, const std::string& target);

}  // namespace quillora_lib::updater
