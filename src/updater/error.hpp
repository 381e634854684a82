#pragma once
// The update component's one error type. A failed update command answers the
// error's text as a JSON string, and the page sorts failures by the words in
// that text, so the texts are part of the interface and stay exactly as they
// are here.
#include <string>
#include <variant>
#include <vector>

namespace quillora_lib::updater {

enum class ErrorKind {
  NoEndpoints,
  Io,
  Json,
  NoValidRelease,
  NoInstallTarget,
  BadUrl,
  HttpClient,
  PlatformMissing,
  FallbackPlatformsMissing,
  DownloadFailed,
  BadSignature,
  BadBase64,
  SignatureNotText,
  HttpRequest,
  BadHeaderValue,
  BadHeaderName,
  DateFormat,
  InsecureEndpoint,
  Shell,
};

struct Error {
  ErrorKind kind;
  // The wrapped failure's own text, the platform key, the download failure
  // or the signature given, as the kind needs.
  std::string detail;
  // The platform keys tried (FallbackPlatformsMissing).
  std::vector<std::string> keys;

  std::string text() const;
};

inline Error error(ErrorKind kind, std::string detail = {}) { return Error{kind, std::move(detail), {}}; }

// A value or the update error that stopped it.
template <typename T>
using Result = std::variant<T, Error>;

template <typename T>
bool failed(const Result<T>& r) {
  return std::holds_alternative<Error>(r);
}

}  // namespace quillora_lib::updater
