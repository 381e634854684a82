/*
 * Turns failures of file operations into the kind and message the page receives. An IoError is
 * classified by its system error number, while a policy refusal brings its own kind and text; both
 * end up as a FileError, which to_json() serializes.
 */
#include "files/file_error.hpp"

#include <cerrno>
#include <system_error>

namespace quillora_lib::files {

std::string IoError::display() const {
  if (os_error == 0) return own_text;
  // On Linux, ENOENT gives "No such file or directory (os error 2)".
  std::string text = std::system_category().message(os_error);
  text += " (os error ";
  text += std::to_string(os_error);
  text += ')';
  return text;
}

// Errors of our own carry number 0, so they match neither test.
bool IoError::already_exists() const { return os_error == EEXIST; }
bool IoError::not_found() const { return os_error == ENOENT; }

const char* kind_word(FileErrorKindOrPolicy kind) {
  switch (kind) {
    case FileErrorKindOrPolicy::DiskFull: return "diskFull";
    case FileErrorKindOrPolicy::LocationGone: return "locationGone";
    case FileErrorKindOrPolicy::NoPermission: return "noPermission";
    case FileErrorKindOrPolicy::Other: return "other";
    case FileErrorKindOrPolicy::Forbidden: return "forbidden";
    case FileErrorKindOrPolicy::Invalid: return "invalid";
    case FileErrorKindOrPolicy::WrongExtension: return "wrongExtension";
    case FileErrorKindOrPolicy::Exists: return "exists";
    case FileErrorKindOrPolicy::LimitReached: return "limitReached";
  }
  return "other";
}

FileErrorKind classify(const IoError& error) { return platform::classify_io_error(error.os_error); }

FileError FileError::io(const IoError& error) {
  // The cast relies on the platform's classes having the same numbers as the first four kinds, 0
  // to 3.
  return {error.display(), static_cast<FileErrorKindOrPolicy>(classify(error))};
}

FileError FileError::policy(FileErrorKindOrPolicy kind, std::string_view text) {
  return {std::string(text), kind};
}

Json FileError::to_json() const {
  Json j = Json::object();
  j["kind"] = kind_word(kind);
  j["message"] = message;
  return j;
}

}  // namespace quillora_lib::files
