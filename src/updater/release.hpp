#pragma once
// The release document an update endpoint answers with: the version on offer,
// its notes and date, and where to download it for each platform (the static
// form) or for the asking platform alone (the dynamic form).
#include <map>
#include <optional>
#include <string>

#include "lib/json.hpp"
#include "updater/date_time.hpp"
#include "updater/error.hpp"
#include "updater/url.hpp"
#include "updater/version.hpp"

namespace quillora_lib::updater {

struct PlatformEntry {
  Url url;
  std::string signature;
};

struct RemoteRelease {
  Version version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // The static form: an entry per platform key.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  // The dynamic form: one download for whoever asked.
  std::optional<Url> url;
  std::optional<std::string> signature;

  // The download for `key`: the dynamic form's for any key, the static
  // form's entry of exactly that key (PlatformMissing otherwise).
  Result<Url> download_url(const std::string& key) const;
  Result<std::string> signature_for(const std::string& key) const;
};

// Reads a release from a parsed document; the failure is Json with the
// reader's reason ("missing field `version`", "duplicate field `version`",
// "the `url` field was not set on the updater response", …).
Result<RemoteRelease> read_release(const Json& document);

}  // namespace quillora_lib::updater
