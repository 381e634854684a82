/*
 * Judges chart paths by the place they lead to, and builds keys and new names for them.
 * allowed_chart_target is the gate: it resolves links, lets the scope decide, and turns to the
 * charts folder only when the scope is silent. chart_path_allowed and canonical_chart_answer both
 * rest on it. valid_new_name and rename_without_replacing know nothing of that gate, so a caller
 * must have the source admitted and the new name checked before it renames, as rename_chart does.
 */
#include "files/chart_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

namespace quillora_lib::files {

bool has_chart_extension(const std::string& path) {
  auto ext = extension_of(path);
  return ext && is_valid_utf8(*ext) && ascii_iequals(*ext, kChartExtension);
}

std::optional<std::string> allowed_chart_target(const std::string& path, const ScopeCheck* scope,
                                                const ChartsFolder& charts) {
  if (!is_absolute(path) || has_parent_dir(path) || !has_chart_extension(path)) return std::nullopt;
  auto resolved = resolve_path(path, FinalLink::Follow);
  if (!resolved || !has_chart_extension(*resolved)) return std::nullopt;
  // With no scope at all the path counts as Unlisted, so the charts folder alone decides. A
  // Forbidden verdict is final, even for a chart lying directly in that folder.
  switch (scope ? scope->check(*resolved) : ScopeCheck::Verdict::Unlisted) {
    case ScopeCheck::Verdict::Forbidden: return std::nullopt;
    case ScopeCheck::Verdict::Allowed: return resolved;
    case ScopeCheck::Verdict::Unlisted: break;
  }
  auto folder = charts.current();
  if (!folder) return std::nullopt;
  auto plain_folder = resolve_path(*folder, FinalLink::Follow);
  // Only the direct parent counts: with /d/Q as the folder, /d/Q/a.quillora passes and
  // /d/Q/sub/a.quillora does not. Both sides are resolved, so a charts folder reached through a
  // link still matches.
  if (!plain_folder || !same_path(parent_of(*resolved), *plain_folder)) return std::nullopt;
  return resolved;
}

bool chart_path_allowed(const std::string& path, const ScopeCheck* scope, const ChartsFolder& charts) {
  return allowed_chart_target(path, scope, charts).has_value();
}

std::string canonical_chart_answer(const std::string& path, const ScopeCheck* scope, const ChartsFolder& charts) {
  std::string plain = lexically_plain(path);
  if (!chart_path_allowed(plain, scope, charts)) return plain;
  return canonical_chart_key(plain);
}

std::string canonical_chart_key(const std::string& path) {
  if (!is_absolute(path) || has_parent_dir(path) || !has_chart_extension(path)) return path;
  if (auto canonical = real_path(path)) return *canonical;
  return canonical_folder_key(path);
}

namespace {

// Unicode white space as a text trim removes it.
bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool reserved_device_name(const std::string& stem) {
  std::string lower = ascii_lower(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  // Matches com1 to com9 and lpt1 to lpt9 in any ASCII case; com0 and the five-character com10 are
  // ordinary names.
  if (lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0))
    return lower[3] >= '1' && lower[3] <= '9';
  return false;
}

}  // namespace

bool valid_new_name(const std::string& name, const std::string& extension) {
  if (!is_valid_utf8(name)) return false;
  std::u32string cps = code_points(name);
  if (!cps.empty() && (is_unicode_space(cps.front()) || is_unicode_space(cps.back()))) return false;
  // The limit counts UTF-8 bytes, not characters, so 120 two-byte letters already fill it.
  if (name.empty() || name.size() > 240) return false;
  for (char32_t c : cps) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return false;
      default:
        break;
    }
  }
  if (name.front() == '.' || name.back() == '.') return false;
  // The last dot divides the name: "a.b.quillora" has the stem "a.b".
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  if (!ascii_iequals(name.substr(dot + 1), extension)) return false;
  std::string stem = name.substr(0, dot);
  return !stem.empty() && !reserved_device_name(stem);
}

IoResult rename_without_replacing(const std::string& from, const std::string& to) {
  struct stat at_target{};
  // lstat does not follow links, so a dangling link at the target also counts as a taken name.
  if (::lstat(to.c_str(), &at_target) != 0) {
    // Reserve the name first, so a second rename onto it finds it taken.
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return IoError::from_errno(errno);
    ::close(fd);
    // The rename replaces the empty file made above. If it fails, that placeholder has to go, or
    // the name would stay taken.
    if (::rename(from.c_str(), to.c_str()) != 0) {
      // Saved first because the unlink may overwrite errno.
      int error = errno;
      ::unlink(to.c_str());
      return IoError::from_errno(error);
    }
    return std::nullopt;
  }
  struct stat a{}, b{};
  // The same device and inode mean both names reach one file, as when only the case changes on a
  // volume that ignores case.
  if (::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    if (::rename(from.c_str(), to.c_str()) != 0) return IoError::from_errno(errno);
    return std::nullopt;
  }
  return IoError::from_errno(EEXIST);
}

}  // namespace quillora_lib::files
