/*
 * Runs one download from claiming the busy flag to answering verified bytes. It sweeps the cache,
 * opens a fresh partial file and posts the document; the receiver callbacks then judge the
 * response head and hash, count and write each chunk. A callback that stops the transfer leaves
 * its reason in a local variable, which is looked at before the transfer's outcome. The partial
 * file survives only if the final read from disk passes; otherwise the guards delete it and free
 * the flag on the way out.
 */
#include "store_download/download.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "http/http_client.hpp"
#include "lib/json.hpp"
#include "store_download/cache.hpp"

namespace quillora_lib::store_download {

namespace {

// Clears the one-download flag however the download ends.
struct BusyFlag {
  std::atomic<bool>& busy;
  ~BusyFlag() { busy = false; }
};

// Owns the download file: closes it and deletes it unless it was kept.
class PartialDownloadGuard {
 public:
  PartialDownloadGuard(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PartialDownloadGuard() {
    close();
    if (!kept_) ::unlink(path_.c_str());
  }
  // A copy would close the same descriptor and delete the same file a second time.
  PartialDownloadGuard(const PartialDownloadGuard&) = delete;
  PartialDownloadGuard& operator=(const PartialDownloadGuard&) = delete;
  int fd() const { return fd_; }
  // The result matters because a write error can surface as late as close. The descriptor is
  // forgotten even then, so the destructor cannot close a number that has since been given to
  // another file.
  bool close() {
    const bool ok = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_;
  bool kept_ = false;
};

// A write may take only part of the data, so the loop drops what was taken and goes on. A result
// of zero counts as failure, which keeps the loop from spinning.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool header_text(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

}  // namespace

http::Endpoint default_store_endpoint() {
  return http::endpoint_from_setting(QUILLORA_STORE_HOST, "QUILLORA_STORE_BASE");
}

std::string response_failure(long status, std::string_view kept_body) {
  Json body = Json::parse(kept_body, nullptr, false);
  // A body that is not JSON or has no such code just counts as not paused, so a 503 then answers
  // "unavailable".
  const bool paused = !body.is_discarded() && body.is_object() && body.contains("code") &&
                      body["code"].is_string() && body["code"] == "downloads_paused";
  if (status == 429) return failure("rate_limited");
  if (status == 503 && paused) return failure("paused");
  return failure("unavailable");
}

std::variant<Bytes, std::string> download(const std::string& document, const DownloadDescriptor& d,
                                          const StoreSettings& settings, DownloadFlags& flags, EventSink& events) {
  // The exchange sets the flag and reads its old value in one step, so only one of two
  // simultaneous calls gets in. The clearing object comes after it, so a refused call cannot free
  // the running download's flag.
  if (flags.busy.exchange(true)) return failure("busy");
  BusyFlag busy{flags.busy};
  // Cleared only once the flag is won; earlier, a refused call could erase a cancel meant for the
  // running download.
  flags.cancel = false;

  const std::string dir = settings.cache_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return failure("storage");
  if (auto error = prepare_cache(dir, d.byte_count)) return *error;

  const std::string key = cache_key(d);
  const std::string partial = dir + "/" + key + std::string(kPartialSuffix);
  ::unlink(partial.c_str());
  // O_EXCL makes the open fail if something has taken the name since the unlink, instead of
  // writing into it.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return failure("storage");
  // Declared after the busy object and so destroyed before it: the file is gone before the next
  // download can start, which might use the same name.
  PartialDownloadGuard guard(partial, fd);

  http::ClientOptions options;
  options.user_agent = std::string("Quillora/") + QUILLORA_VERSION;
  options.timeout_seconds = settings.timeout_seconds;
  auto built = http::Client::create(std::move(options));  // this download's own client
  if (std::holds_alternative<std::string>(built)) return failure("unavailable");
  const auto& client = std::get<std::shared_ptr<http::Client>>(built);

  http::Request request;
  request.method = "POST";
  request.url = settings.stream_endpoint();
  request.protocols = settings.endpoint.scheme;
  request.headers = {"content-type: application/json", "Expect:"};
  request.body = Json{{"document", document}}.dump();

  std::optional<std::string> reason;  // why the receiver stopped the body
  bool success_status = false;
  bool kept_enough = false;
  std::string kept;  // the first bytes of a failure answer
  std::uint64_t received = 0;
  crypto_hash_sha256_state sha;
  crypto_hash_sha256_init(&sha);
  const std::uint64_t most = std::min(d.byte_count, kMaxFileBytes);

  http::Receiver receiver;
  receiver.on_head = [&](const http::Head& head) {
    success_status = head.status == 200;
    if (!success_status) return true;
    auto type = head.headers.find("content-type");
    const bool type_ok = type != head.headers.end() && header_text(type->second) && type->second == d.media_type;
    // A missing length is let through here, because the byte count is checked again at the end.
    if (!type_ok || (head.content_length && *head.content_length != d.byte_count)) {
      reason = failure("integrity");
      return false;
    }
    return true;
  };
  receiver.on_data = [&](std::string_view chunk) {
    if (!success_status) {
      // A chunk that would pass the limit is dropped whole: with 4,000 bytes kept and 200
      // arriving, the body stays at 4,000 and the transfer stops.
      if (kept.size() + chunk.size() > kKeptFailureBody) {
        kept_enough = true;
        return false;
      }
      kept.append(chunk);
      return true;
    }
    if (flags.cancel) {
      reason = failure("cancelled");
      return false;
    }
    received += chunk.size();
    // Tested before hashing and writing, so the file never grows past the expected length.
    if (received > most) {
      reason = failure("integrity");
      return false;
    }
    crypto_hash_sha256_update(&sha, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
    if (!write_all(guard.fd(), chunk)) {
      reason = failure("storage");
      return false;
    }
    events.emit(kProgressEvent, Json{{"key", key}, {"received", received}, {"total", d.byte_count}});
    return true;
  };

  const http::Result result = client->perform(request, receiver);
  if (reason) return *reason;
  if (result.outcome == http::Outcome::NotPrepared) return failure("unavailable");
  // A failure answer stopped for its size still has a usable status, so it is not reported as a
  // network failure.
  if (!success_status && (result.outcome == http::Outcome::Completed || kept_enough))
    return response_failure(result.status, kept);
  if (result.outcome != http::Outcome::Completed) return failure("network");

  // Catches a cancel that came after the last chunk, when no callback was left to see it.
  if (flags.cancel) return failure("cancelled");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&sha, digest);
  if (received != d.byte_count || lower_hex(digest, sizeof digest) != d.sha256) return failure("integrity");
  // The contents must be flushed here, since a later promotion syncs only the folder.
  if (::fsync(guard.fd()) != 0 || !guard.close()) return failure("storage");
  auto checked = read_checked(partial, d);
  // The kept file waits under its partial name until it is promoted, discarded or swept.
  if (std::holds_alternative<Bytes>(checked)) guard.keep();
  return checked;
}

}  // namespace quillora_lib::store_download
