#pragma once
// The question the chart commands ask the page's file-system scope: is this
// path denied, allowed, or not listed at all? The capability implements it
// beside quillora_lib::FileScope (which only adds allowances); tests fake it.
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
  // The scope resolves the path first (links read, existing paths made
  // canonical) and counts a path it cannot resolve as forbidden.
  virtual Verdict check(const std::string& path) const = 0;
};

}  // namespace quillora_lib
