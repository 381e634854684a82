#pragma once
// The question the chart commands ask the page's file-system scope: is this
// path denied, allowed, or not listed at all? The capability implements it
// beside quillora_lib::FileScope (which only adds allowances); tests fake it.
#include <string>

namespace quillora_lib {

class ScopeCheck {
 public:
  enum class Verdict { Forbidden, Allowed, Unlisted };
  virtual ~ScopeCheck() = default;
  // The scope resolves the path first (links read, existing paths made
  // canonical) and counts a path it cannot resolve as forbidden.
  virtual Verdict check(const std::string& path) const = 0;
};

}  // namespace quillora_lib
