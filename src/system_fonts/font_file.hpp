#pragma once
// Reading a font file whole, with the size and modification time of exactly
// the file that was read (taken from the open file, not from its path).
#include <cstdint>
#include <string>

#include "lib/command.hpp"

namespace quillora_lib::system_fonts {

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole seconds since 1970; 0 when unknown or earlier
  bool operator==(const FileStamp&) const = default;
};

struct FontFile {
  enum class Status { Read, Unreadable, TooLarge };
  Status status = Status::Unreadable;
  FileStamp stamp;
  Bytes bytes;
};

// Reads a regular file of at most `max_size` bytes. Anything else (a folder,
// a pipe, a file that shrinks while it is read) is Unreadable.
FontFile read_font_file(const std::string& path, std::uint64_t max_size);

}  // namespace quillora_lib::system_fonts
