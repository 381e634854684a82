/*
 * Decides what a window may do by three separate tests: command names against granted and denied
 * sets, resolved paths against allow and deny entries, and opener addresses against a host list.
 * Paths go through resolve_path first, and verdict then weighs the resolved spelling against the
 * global scope together with the operation's own scope; checked_path and check both end there.
 * Deny entries are tried before allow entries. default_capability builds the initial rules, while
 * allow_file and allow_directory add to the global scope later, under the same mutex that verdict
 * takes.
 */
#include "capability.hpp"

#include <algorithm>
#include <cctype>

#include "command_table.hpp"
#include "permissions.hpp"
#include "test_commands.hpp"

namespace quillora_lib {

namespace {

// Keeps empty pieces: "/a/b" gives "", "a" and "b", and an empty path gives one empty piece, since
// the loop also runs when start equals the size.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// Wildcard match of one segment: '*' matches any run of characters.
bool segment_match(const char* p, const char* s) {
  // Only the latest '*' is remembered. On a mismatch it takes in one more character and matching
  // restarts behind it: for "a*c" on "abcc" the first 'c' leaves text over, so the star grows to
  // "bc" and the last 'c' matches, without recursion.
  const char *star = nullptr, *resume = nullptr;
  while (*s) {
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == *s) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

// Matches from pattern segment i and path segment j onwards; both lists must run out together.
bool segments_match(const std::vector<std::string>& pat, std::size_t i, const std::vector<std::string>& path,
                    std::size_t j) {
  if (i == pat.size()) return j == path.size();
  if (pat[i] == "**") {
    for (std::size_t k = j; k <= path.size(); ++k)
      if (segments_match(pat, i + 1, path, k)) return true;
    return false;
  }
  if (j == path.size()) return false;
  return segment_match(pat[i].c_str(), path[j].c_str()) && segments_match(pat, i + 1, path, j + 1);
}

// Whether the pattern could match some path strictly below the one whose
// segments are `path` (names below can be chosen freely).
bool segments_may_match_below(const std::vector<std::string>& pat, std::size_t i, const std::vector<std::string>& path,
                              std::size_t j) {
  // A "**" reached here can take in the rest of the path and more, so the pattern behind it need
  // not be examined: names below are free to fit it.
  if (i < pat.size() && pat[i] == "**") return true;
  // The path is used up: a leftover pattern segment can match a name below, while a pattern that
  // ends here matches only the path itself.
  if (j == path.size()) return i < pat.size();
  if (i == pat.size()) return false;
  return segment_match(pat[i].c_str(), path[j].c_str()) && segments_may_match_below(pat, i + 1, path, j + 1);
}

bool is_strictly_below(const std::string& path, const std::string& folder) {
  // The closing slash keeps "/ab" from counting as below "/a"; the root already ends in one.
  std::string prefix = folder == "/" ? "/" : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// Dropping empty pieces makes leading and doubled slashes irrelevant to globs, and turns "/" into
// an empty list.
std::vector<std::string> non_empty_segments(const std::string& path) {
  std::vector<std::string> out;
  for (auto& s : split(path))
    if (!s.empty()) out.push_back(s);
  return out;
}

}  // namespace

bool glob_match(const std::string& pattern, const std::string& path) {
  return segments_match(non_empty_segments(pattern), 0, non_empty_segments(path), 0);
}

bool ScopeEntry::matches(const std::string& resolved) const {
  switch (kind) {
    case Kind::Glob: return glob_match(pattern, resolved);
    case Kind::Exact: return pattern == resolved;
    case Kind::Children:
    case Kind::Below: {
      std::string prefix = pattern == "/" ? "/" : pattern + "/";
      if (resolved.size() <= prefix.size() || resolved.compare(0, prefix.size(), prefix) != 0) return false;
      // With pattern "/a", "/a/b" passes for both kinds, but "/a/b/c" has another slash after the
      // prefix and passes for Below only. The folder itself passes for neither.
      return kind == Kind::Below || resolved.find('/', prefix.size()) == std::string::npos;
    }
  }
  return false;
}

bool PathScope::allows(const std::string& resolved) const {
  return std::any_of(allow_.begin(), allow_.end(), [&](const ScopeEntry& e) { return e.matches(resolved); });
}

bool PathScope::denies(const std::string& resolved) const {
  return std::any_of(deny_.begin(), deny_.end(), [&](const ScopeEntry& e) { return e.matches(resolved); });
}

bool PathScope::allows_beyond_direct_contents(const std::string& resolved) const {
  return std::any_of(allow_.begin(), allow_.end(),
                     [&](const ScopeEntry& e) { return e.kind != ScopeEntry::Kind::Children && e.matches(resolved); });
}

// Looks for one entry that covers the whole subtree alone. Coverage pieced together from several
// entries is not recognised, so the answer leans towards false.
bool PathScope::allows_everything_below(const std::string& resolved) const {
  auto segments = non_empty_segments(resolved);
  return std::any_of(allow_.begin(), allow_.end(), [&](const ScopeEntry& e) {
    switch (e.kind) {
      case ScopeEntry::Kind::Below: return e.pattern == resolved || is_strictly_below(resolved, e.pattern);
      case ScopeEntry::Kind::Glob: {
        // "<prefix>/**" covers the subtree of every path its prefix matches.
        auto pat = non_empty_segments(e.pattern);
        if (pat.empty() || pat.back() != "**") return false;
        pat.pop_back();
        for (std::size_t n = 0; n <= segments.size(); ++n)
          if (segments_match(pat, 0, std::vector<std::string>(segments.begin(), segments.begin() + long(n)), 0))
            return true;
        return false;
      }
      case ScopeEntry::Kind::Exact:
      case ScopeEntry::Kind::Children: return false;
    }
    return false;
  });
}

bool PathScope::may_deny_below(const std::string& resolved) const {
  auto segments = non_empty_segments(resolved);
  return std::any_of(deny_.begin(), deny_.end(), [&](const ScopeEntry& e) {
    switch (e.kind) {
      case ScopeEntry::Kind::Glob: return segments_may_match_below(non_empty_segments(e.pattern), 0, segments, 0);
      case ScopeEntry::Kind::Exact: return is_strictly_below(e.pattern, resolved);
      case ScopeEntry::Kind::Children:
      case ScopeEntry::Kind::Below:
        // Children is treated like Below, so this may answer true where no denied path lies below;
        // it errs towards refusing a whole-subtree operation.
        return e.pattern == resolved || is_strictly_below(e.pattern, resolved) || is_strictly_below(resolved, e.pattern);
    }
    return true;
  });
}

// A mutex cannot be copied, so the copy starts with its own. A new data member must be added to
// this list by hand, or copies would silently lack its value.
Capability::Capability(const Capability& other)
    : FileScope(),
      window(other.window),
      allowed_(other.allowed_),
      denied_(other.denied_),
      global_(other.global_),
      command_scopes_(other.command_scopes_),
      url_hosts_(other.url_hosts_) {}

void Capability::grant(const std::string& id) {
  for (const auto& p : permission_manifest()) {
    // An entry whose allow flag is false puts its command among the denied, so granting such an id
    // takes a command away.
    if (p.id == id) {
      (p.allow ? allowed_ : denied_).insert(p.command);
      return;
    }
  }
  allowed_.insert(id);  // a plugin operation by name
}

void Capability::deny_command(const std::string& command) { denied_.insert(command); }

std::string Capability::refusal_text(const std::string& command) {
  return command + " not allowed on window \"main\"";
}

std::optional<std::string> Capability::refuse(const std::string& command, const std::string& window_label,
                                              bool own_page, bool registered) const {
  // Order matters: a foreign window or page is refused before the sets are read, and a denial
  // beats a grant of the same name.
  if (window_label != window || !own_page) return refusal_text(command);
  if (denied_.count(command)) return refusal_text(command);
  if (allowed_.count(command)) return std::nullopt;
  // Operations of the shell's services are refused unless granted; an
  // application command nobody registered gets the dispatcher's not-found.
  bool plugin_operation = command.rfind("plugin:", 0) == 0;
  return registered || plugin_operation ? std::optional(refusal_text(command)) : std::nullopt;
}

// A command both granted and denied is left out, in line with refuse.
std::set<std::string> Capability::allowed_commands() const {
  std::set<std::string> out;
  for (const auto& c : allowed_)
    if (!denied_.count(c)) out.insert(c);
  return out;
}

bool Capability::path_allowed(const std::string& operation, const std::string& path) const {
  return checked_path(operation, path, FinalLink::Follow, PathReach::Entry).has_value();
}

std::optional<std::string> Capability::checked_path(const std::string& operation, const std::string& path,
                                                    FinalLink final, PathReach reach) const {
  auto resolved = resolve_path(path, final);
  if (!resolved || verdict(operation, *resolved, reach) != Verdict::Allowed) return std::nullopt;
  return resolved;
}

ScopeCheck::Verdict Capability::check(const std::string& resolved) const {
  // Only a resolved path is judged: a spelling with links or "." parts is refused.
  if (resolve_path(resolved) != std::optional(resolved)) return Verdict::Forbidden;
  return verdict("", resolved, PathReach::Entry);
}

ScopeCheck::Verdict Capability::verdict(const std::string& operation, const std::string& resolved,
                                        PathReach reach) const {
  std::lock_guard lock(mutex_);
  auto found = command_scopes_.find(operation);
  const PathScope* scoped = found == command_scopes_.end() ? nullptr : &found->second;
  // A test passes when the global scope or the operation's own scope passes it, so a deny in one
  // scope overrides an allow in the other. An operation without its own scope is judged by the
  // global one alone.
  auto any = [&](auto&& test) { return test(global_) || (scoped && test(*scoped)); };
  if (any([&](const PathScope& s) { return s.denies(resolved); })) return Verdict::Forbidden;
  if (!any([&](const PathScope& s) { return s.allows(resolved); })) return Verdict::Unlisted;
  switch (reach) {
    case PathReach::Entry: break;
    case PathReach::Listing:
      // After allow_directory("/d", false), "/d" has an Exact entry and may be listed, but
      // "/d/sub" matches through Children only: it passes as an Entry, yet listing it gives
      // Unlisted.
      if (!any([&](const PathScope& s) { return s.allows_beyond_direct_contents(resolved); })) return Verdict::Unlisted;
      break;
    case PathReach::Subtree:
      // One possible deny below refuses the whole subtree, since the operation would reach the
      // denied path along with the rest.
      if (any([&](const PathScope& s) { return s.may_deny_below(resolved); })) return Verdict::Forbidden;
      if (!any([&](const PathScope& s) { return s.allows_everything_below(resolved); })) return Verdict::Unlisted;
      break;
  }
  return Verdict::Allowed;
}

bool Capability::url_allowed(const std::string& url) const {
  const std::string scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  std::string head = url.substr(0, scheme.size());
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (head != scheme) return false;
  std::size_t slash = url.find('/', scheme.size());
  // A slash must follow the host: an address that ends at the host is refused.
  if (slash == std::string::npos) return false;
  // Everything up to the slash is compared as a whole, so a port or user name in it makes the
  // address fail. Only this side is lowered, so listed hosts must be in lower case to match.
  std::string host = url.substr(scheme.size(), slash - scheme.size());
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const auto& allowed : url_hosts_)
    if (host == allowed) return true;
  return false;
}

void Capability::allow_file(const std::string& path) {
  // Resolved before the lock is taken; a path that does not resolve adds nothing and reports
  // nothing.
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  // Exact takes the name literally, so a '*' in a file name does not widen the grant.
  global_.allow({*resolved, ScopeEntry::Kind::Exact});
}

void Capability::allow_directory(const std::string& path, bool recursive) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  // Children and Below do not match the folder itself, so it needs its own Exact entry.
  global_.allow({*resolved, ScopeEntry::Kind::Exact});
  global_.allow({*resolved, recursive ? ScopeEntry::Kind::Below : ScopeEntry::Kind::Children});
}

Capability default_capability(const config::AppConfig& config, const AppPaths& paths) {
  Capability c;
  c.window = "main";
  for (const auto& name : application_commands()) c.grant(permission_id(name, true));
  for (const auto& op : granted_plugin_operations()) c.grant(op);
  // Test commands outside this build's list are denied by name, so refuse rejects them instead of
  // leaving them to the not-found answer.
  for (const auto& name : test_only_command_names())
    if (std::find(application_commands().begin(), application_commands().end(), name) == application_commands().end())
      c.deny_command(name);

  // Entries are compared with resolved paths, so the folders are resolved as well; one that does
  // not resolve keeps its given spelling.
  auto resolved = [](const std::string& p) { return resolve_path(p).value_or(p); };
  std::string config_dir = resolved(paths.config_dir);
  std::string local_dir = resolved(paths.local_data_dir);
  std::string quillora_docs = resolved(paths.documents_dir + "/Quillora");

  using Kind = ScopeEntry::Kind;
  PathScope& global = c.global_scope();
  for (const auto& root : {config_dir, local_dir}) {
    global.allow({root, Kind::Exact});
    global.allow({root, Kind::Below});
    // The native records of remembered access and of the charts folder: they
    // live in the records folder now, and their former names stay denied.
    for (const std::string name : {"file-access.json", "charts-folder.json"}) {
      // The Below allowance above covers these files too; they stay closed because deny wins. The
      // glob adds names such as ".file-access.json.ql-tmp-7".
      global.deny({root + "/" + name, Kind::Exact});
      global.deny({root + "/." + name + ".ql-tmp-*", Kind::Glob});
    }
  }
  // The records' own folder, wherever XDG_STATE_HOME puts it.
  if (!paths.records_dir.empty()) {
    std::string records_dir = resolved(paths.records_dir);
    // Both entries are needed because Below leaves out the folder itself.
    global.deny({records_dir, Kind::Exact});
    global.deny({records_dir, Kind::Below});
  }
  // Each operation gets its own reach here on top of the global scope: files below this folder can
  // be read, but read_dir and mkdir apply to the folder alone.
  c.command_scope("plugin:fs|read_file").allow({quillora_docs, Kind::Below});
  c.command_scope("plugin:fs|stat").allow({quillora_docs, Kind::Below});
  c.command_scope("plugin:fs|read_dir").allow({quillora_docs, Kind::Exact});
  c.command_scope("plugin:fs|exists").allow({quillora_docs, Kind::Exact});
  c.command_scope("plugin:fs|exists").allow({quillora_docs, Kind::Below});
  c.command_scope("plugin:fs|mkdir").allow({quillora_docs, Kind::Exact});
  c.allow_url_host(config.web_host);
  return c;
}

}  // namespace quillora_lib
