#pragma once
// The capability of the window "main", checked before any command runs: which
// commands the page may call, which paths the file-system operations may
// touch and which addresses the opener may open. Deny wins over allow.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app_paths.hpp"
#include "config/app_config.hpp"
#include "file_scope.hpp"
#include "path_resolve.hpp"
#include "scope_check.hpp"

namespace quillora_lib {

// Glob over a resolved path: "*" matches within one segment, "**" across
// segments (including none). Other characters match themselves.
bool glob_match(const std::string& pattern, const std::string& path);

struct ScopeEntry {
  // Glob: `pattern` with wildcards. The others take `pattern` literally (for
  // paths handed over at run time): Exact the path itself, Children the
  // entries directly inside it, Below everything inside it at any depth.
  enum class Kind { Glob, Exact, Children, Below };
  std::string pattern;
  Kind kind = Kind::Glob;
  bool matches(const std::string& resolved) const;
};

class PathScope {
 public:
  void allow(ScopeEntry e) { allow_.push_back(std::move(e)); }
  void deny(ScopeEntry e) { deny_.push_back(std::move(e)); }
  bool allows(const std::string& resolved) const;
  bool denies(const std::string& resolved) const;
  // Some allow entry other than a "direct contents" one matches the path.
  bool allows_beyond_direct_contents(const std::string& resolved) const;
  // Every path strictly below `resolved` is allowed by some entry.
  bool allows_everything_below(const std::string& resolved) const;
  // Some deny entry may match a path strictly below `resolved`.
  bool may_deny_below(const std::string& resolved) const;

 private:
  std::vector<ScopeEntry> allow_, deny_;
};

class Capability : public FileScope, public ScopeCheck {
 public:
  Capability() = default;
  Capability(const Capability& other);

  std::string window = "main";

  // Grants permissions by id ("allow-…", "deny-…") or plugin operation name.
  void grant(const std::string& permission_or_operation);
  void deny_command(const std::string& command);

  // Why a call is refused, or nothing when it may go on to the dispatcher.
  // `registered` says whether the dispatcher knows the name: unknown
  // application commands are left to its not-found answer.
  std::optional<std::string> refuse(const std::string& command, const std::string& window_label, bool own_page,
                                    bool registered) const;

  // The commands this capability lets through.
  std::set<std::string> allowed_commands() const;

  // File-system operations: the global scope, and the command scope of the
  // operation (e.g. "plugin:fs|read_dir").
  PathScope& global_scope() { return global_; }
  PathScope& command_scope(const std::string& operation) { return command_scopes_[operation]; }
  bool path_allowed(const std::string& operation, const std::string& path) const;
  // The resolved path an operation may act on, or nothing when the scopes
  // refuse it. The caller then opens exactly that path (lib/link_free_open).
  std::optional<std::string> checked_path(const std::string& operation, const std::string& path, FinalLink final,
                                          PathReach reach) const;

  // The opener: https addresses on `host` only.
  void allow_url_host(const std::string& host) { url_hosts_.push_back(host); }
  bool url_allowed(const std::string& url) const;

  FileScope& file_scope() { return *this; }
  // The global scope's verdict on a resolved path (for the native chart
  // commands): the same rule as checked_path, without a command scope.
  Verdict check(const std::string& resolved) const override;
  void allow_file(const std::string& path) override;
  void allow_directory(const std::string& path, bool recursive) override;

  static std::string refusal_text(const std::string& command);

 private:
  // The one rule for a resolved path: deny wins, then an allowance that
  // reaches as far as `reach` says; Unlisted when nothing speaks of it.
  Verdict verdict(const std::string& operation, const std::string& resolved, PathReach reach) const;

  std::set<std::string> allowed_, denied_;
  PathScope global_;
  std::map<std::string, PathScope> command_scopes_;
  std::vector<std::string> url_hosts_;
  // Guards the run-time additions of the global scope.
  mutable std::mutex mutex_;
};

// The compiled-in capability of the window "main" for this build.
Capability default_capability(const config::AppConfig& config, const AppPaths& paths);

}  // namespace quillora_lib
