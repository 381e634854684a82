/*
 * Orders versions by number first, then pre-release, then build metadata, stopping at the first
 * difference. Pre-release and build text share one dotted-identifier comparison, but an empty
 * pre-release ranks highest while empty build metadata ranks lowest, so those cases are settled
 * before the lists are compared.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quillora_lib::updater {

namespace {

// Empty text gives no identifiers, not one empty one; "a." gives "a" and an empty one.
std::vector<std::string> identifiers(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

bool numeric(const std::string& id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Works on the digits as text, so no length can overflow. With leading zeros gone, more digits
// means a larger value: "10" beats "9". "007" and "7" tie by value, and the longer original ranks
// higher, so only identical text compares equal.
int compare_numeric_text(const std::string& a, const std::string& b) {
  // Build metadata may carry leading zeros; compare by value, then by length.
  auto strip = [](const std::string& s) {
    std::size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  std::string x = strip(a), y = strip(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (int c = x.compare(y)) return c < 0 ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// Identifier lists: numeric below alphanumeric, numeric by value,
// alphanumeric in ASCII order, a shorter prefix first.
int compare_identifiers(const std::string& a, const std::string& b) {
  auto xs = identifiers(a), ys = identifiers(b);
  // The first differing pair decides: "alpha.1" against "alpha.beta" ties on "alpha", then the
  // numeric "1" ranks lower.
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    bool xn = numeric(xs[i]), yn = numeric(ys[i]);
    int c;
    if (xn && yn) c = compare_numeric_text(xs[i], ys[i]);
    else if (xn != yn) c = xn ? -1 : 1;
    else c = xs[i].compare(ys[i]) < 0 ? -1 : (xs[i] == ys[i] ? 0 : 1);
    if (c) return c;
  }
  // All shared identifiers tied, so "alpha" comes before "alpha.1".
  if (xs.size() != ys.size()) return xs.size() < ys.size() ? -1 : 1;
  return 0;
}

// Compares instead of subtracting, since an unsigned difference would wrap.
int compare_numbers(unsigned long a, unsigned long b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::optional<Version> parse_version(const std::string& text, std::string* why) {
  auto v = config::parse_semver(text);
  // A null `why` is allowed, and a successful parse leaves it untouched.
  if (!v && why) {
    *why = text.empty() ? "empty string, expected a semver version"
                        : "unexpected character or form in version `" + text +
                              "`, expected MAJOR.MINOR.PATCH with optional pre-release and build metadata";
  }
  return v;
}

std::string version_text(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) out += "-" + v.pre_release;
  if (!v.build.empty()) out += "+" + v.build;
  return out;
}

int compare_versions(const Version& a, const Version& b) {
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  // A version without pre-release ranks above one with it.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  if (int c = compare_identifiers(a.pre_release, b.pre_release)) return c;
  // No build metadata ranks below any.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  // Here both builds are empty, giving 0, or both are present: +1 comes before +7.
  return compare_identifiers(a.build, b.build);
}

}  // namespace quillora_lib::updater
