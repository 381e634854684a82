/*
 * Turns a parsed JSON document into a RemoteRelease and answers lookups by platform key on it.
 * read_release takes the members in a fixed order and returns at the first failure, so a document
 * with several faults reports the earliest one; members it does not look up are ignored. It ends
 * by requiring either `platforms` or both `url` and `signature`, and the two lookups rely on that
 * when they dereference the optionals.
 */
#include "updater/release.hpp"

#include "updater/json_reading.hpp"

namespace quillora_lib::updater {

namespace {

Error json_error(std::string text) { return error(ErrorKind::Json, std::move(text)); }

// An optional text member: absent or null is none.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return type_error(*it, "a string");
  return std::optional<std::string>(it->get<std::string>());
}

// A failure of parse_url is rewrapped as a Json error that keeps its text, so a malformed address
// counts as a fault of the document.
Result<Url> url_member(const Json& v) {
  if (!v.is_string()) return type_error(v, "a string representing an URL");
  auto url = parse_url(v.get<std::string>());
  if (failed(url)) return json_error(std::get<Error>(url).text());
  return url;
}

Result<PlatformEntry> read_entry(const Json& v) {
  if (!v.is_object()) return type_error(v, "struct ReleaseManifestPlatform");
  auto url = v.find("url");
  if (url == v.end()) return json_error("missing field `url`");
  auto parsed = url_member(*url);
  if (failed(parsed)) return std::get<Error>(parsed);
  auto signature = v.find("signature");
  if (signature == v.end()) return json_error("missing field `signature`");
  if (!signature->is_string()) return type_error(*signature, "a string");
  return PlatformEntry{std::get<Url>(parsed), signature->get<std::string>()};
}

}  // namespace

Result<RemoteRelease> read_release(const Json& document) {
  if (!document.is_object()) return type_error(document, "struct RemoteRelease");
  RemoteRelease r;

  auto version = document.find("version");
  auto name = document.find("name");
  // `name` is accepted in place of `version`; both together are refused even when their values
  // agree.
  if (version != document.end() && name != document.end()) return json_error("duplicate field `version`");
  if (version == document.end()) version = name;
  if (version == document.end()) return json_error("missing field `version`");
  if (!version->is_string()) return type_error(*version, "a string");
  std::string text = version->get<std::string>();
  // Drops every leading 'v': "v1.2.0" and "vv1.2.0" both become "1.2.0". A text that is empty or
  // all v's reaches parse_version empty.
  text.erase(0, text.find_first_not_of('v') == std::string::npos ? text.size() : text.find_first_not_of('v'));
  std::string why;
  auto parsed = parse_version(text, &why);
  if (!parsed) return json_error(why);
  r.version = *parsed;

  auto notes = optional_text(document, "notes");
  if (failed(notes)) return std::get<Error>(notes);
  r.notes = std::get<std::optional<std::string>>(notes);

  auto date = optional_text(document, "pub_date");
  if (failed(date)) return std::get<Error>(date);
  if (const auto& d = std::get<std::optional<std::string>>(date)) {
    auto when = parse_rfc3339(*d, &why);
    if (!when) return json_error("invalid value for `pub_date`: " + why);
    r.pub_date = *when;
  }

  if (auto it = document.find("platforms"); it != document.end() && !it->is_null()) {
    if (!it->is_object()) return type_error(*it, "a map");
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, value] : it->items()) {
      // One bad entry fails the whole document, even when it belongs to a platform other than the
      // one asking.
      auto entry = read_entry(value);
      if (failed(entry)) return std::get<Error>(entry);
      entries.insert_or_assign(key, std::get<PlatformEntry>(entry));
    }
    r.platforms = std::move(entries);
  }

  // Read even when `platforms` is present, so a malformed `url` fails a static document too,
  // although the lookups would not use it.
  if (auto it = document.find("url"); it != document.end() && !it->is_null()) {
    auto url = url_member(*it);
    if (failed(url)) return std::get<Error>(url);
    r.url = std::get<Url>(url);
  }
  auto signature = optional_text(document, "signature");
  if (failed(signature)) return std::get<Error>(signature);
  r.signature = std::get<std::optional<std::string>>(signature);

  // An empty `platforms` object counts as present: the document is accepted and each lookup then
  // gives PlatformMissing.
  if (!r.platforms) {
    if (!r.url) return json_error("the `url` field was not set on the updater response");
    if (!r.signature) return json_error("the `signature` field was not set on the updater response");
  }
  return r;
}

// Without `platforms`, `url` must be set, which read_release ensures; a RemoteRelease filled in by
// other means has to keep to the same rule.
Result<Url> RemoteRelease::download_url(const std::string& key) const {
  if (!platforms) return *url;
  auto it = platforms->find(key);
  if (it == platforms->end()) return error(ErrorKind::PlatformMissing, key);
  return it->second.url;
}

Result<std::string> RemoteRelease::signature_for(const std::string& key) const {
  if (!platforms) return *signature;
  auto it = platforms->find(key);
  if (it == platforms->end()) return error(ErrorKind::PlatformMissing, key);
  return it->second.signature;
}

}  // namespace quillora_lib::updater
