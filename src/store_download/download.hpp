#pragma once
// One store download: streamed from the configured endpoint into the key's
// ".partial" file, hashed and counted chunk by chunk, cancellable between
// chunks, then read back from disk and checked before its bytes are answered.
#include <atomic>
#include <string>
#include <variant>

#include "http/endpoint.hpp"
#include "lib/command.hpp"
#include "lib/events.hpp"
#include "store_download/descriptor.hpp"

namespace quillora_lib::store_download {

inline constexpr long kDownloadSeconds = 120;
inline constexpr std::size_t kKeptFailureBody = 4096;
inline constexpr const char* kProgressEvent = "store-download-progress";

// One download at a time in the process, and the cancel request of the
// running one. Lives as long as the commands that share it.
struct DownloadFlags {
  std::atomic<bool> busy{false};
  std::atomic<bool> cancel{false};
};

struct StoreSettings {
  http::Endpoint endpoint;  // the store service
  std::string data_dir;     // the application's local-data folder
  long timeout_seconds = kDownloadSeconds;

  std::string stream_endpoint() const { return endpoint.origin() + std::string(kStreamPath); }
  std::string cache_dir() const { return data_dir + "/" + "store-assets-v2"; }
};

// The store service: QUILLORA_STORE_HOST over https; in test-hook builds
// QUILLORA_STORE_BASE may name a server on 127.0.0.1.
http::Endpoint default_store_endpoint();

// The error text of a failed stream answer from its status and first bytes.
std::string response_failure(long status, std::string_view kept_body);

// The whole download of a checked descriptor; the bytes or the error text.
std::variant<Bytes, std::string> download(const std::string& document, const DownloadDescriptor& d,
                                          const StoreSettings& settings, DownloadFlags& flags, EventSink& events);

}  // namespace quillora_lib::store_download
