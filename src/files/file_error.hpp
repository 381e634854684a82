#pragma once
// Failures of the chart-file commands. An IoError is what a file operation
// met; a FileError is what the page receives: {kind, message}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "platform/linux_errors.hpp"

namespace quillora_lib::files {

// An input/output failure: an operating-system error number, or (number 0)
// an error of our own with its text.
struct IoError {
  int os_error = 0;
  std::string own_text;

  static IoError from_errno(int number) { return {number, {}}; }
  static IoError own(std::string text) { return {0, std::move(text)}; }

  // The system's description, then " (os error N)"; our own text otherwise.
  std::string display() const;
  bool already_exists() const;
  bool not_found() const;
};

// Returned by operations that either succeed or fail with an IoError.
using IoResult = std::optional<IoError>;

// The platform's classification: the first four kinds.
using FileErrorKind = platform::IoErrorClass;

enum class FileErrorKindOrPolicy : std::uint8_t {
  DiskFull = 0,
  LocationGone = 1,
  NoPermission = 2,
  Other = 3,
  Forbidden = 4,
  Invalid = 5,
  WrongExtension = 6,
  Exists = 7,
  LimitReached = 8,
};

const char* kind_word(FileErrorKindOrPolicy kind);
inline const char* kind_word(FileErrorKind kind) {
  return kind_word(static_cast<FileErrorKindOrPolicy>(kind));
}
FileErrorKind classify(const IoError& error);

struct FileError {
  std::string message;
  FileErrorKindOrPolicy kind;

  static FileError io(const IoError& error);
  static FileError policy(FileErrorKindOrPolicy kind, std::string_view text);

  // Exactly two members, "kind" first.
  Json to_json() const;
};

}  // namespace quillora_lib::files
