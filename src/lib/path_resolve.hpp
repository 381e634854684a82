#pragma once
// The one place where paths are resolved against the file system: symbolic
// links followed, "." and ".." taken away, so that a scope checks the place a
// path really names. lib/link_free_open then opens exactly that place.
#include <optional>
#include <string>

namespace quillora_lib {

// Whether the last component is followed when it is a symbolic link.
enum class FinalLink { Follow, Keep };

// Makes an absolute path plain: "." and ".." resolved, repeated slashes
// folded, and the symbolic links of its longest existing prefix followed; the
// part that does not exist yet is taken as written. With FinalLink::Keep the
// last component itself is not followed (lstat, remove, rename act on a link
// itself). Nothing for a relative or empty path or one holding a NUL.
std::optional<std::string> resolve_path(const std::string& path, FinalLink final = FinalLink::Follow);

// The canonical form of an existing path (every link followed); nothing when
// it does not exist or cannot be read.
std::optional<std::string> real_path(const std::string& path);

// The canonical form of the path's folder joined with its last component, or
// the path as given when the folder cannot be made canonical. Two spellings of
// one target through linked folders give the same key.
std::string canonical_folder_key(const std::string& path);

}  // namespace quillora_lib
