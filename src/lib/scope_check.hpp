#pragma once
// The question the chart commands ask the page's file-system scope: is this
// resolved path denied, allowed, or not listed at all? The capability
// implements it with the same rule its file-system operations use, beside
// quillora_lib::FileScope (which only adds allowances); tests fake it.
#include <string>

namespace quillora_lib {

// How much of the file system an operation reaches through its path.
//  Entry: the path itself (a file read or written, a status, a single remove).
//  Listing: the names inside a folder (a folder list, a watch of a folder). A
//    folder granted only as an entry of a "direct contents" grant is not listed.
//  Subtree: everything below the path too (a folder renamed, a recursive remove
//    or watch): every part must be granted and nothing in it denied.
enum class PathReach { Entry, Listing, Subtree };

class ScopeCheck {
 public:
  enum class Verdict { Forbidden, Allowed, Unlisted };
  virtual ~ScopeCheck() = default;
  // `resolved` comes from lib/path_resolve (links followed, "." and ".."
  // gone): only the place a path really names is ever judged, never its
  // spelling, so a link cannot carry a grant of its name to its target.
  virtual Verdict check(const std::string& resolved) const = 0;
};

}  // namespace quillora_lib
