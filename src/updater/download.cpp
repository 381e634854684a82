/*
 * Turns an Update into fetch settings, downloads the archive and returns its bytes if the status
 * is 2xx and the signature check passes. Transport failures, other statuses and signature errors
 * leave by separate returns, in that order. Pieces are reported while the bytes are still
 * unverified.
 */
#include "updater/download.hpp"

#include "updater/fetch.hpp"
#include "updater/signature.hpp"

namespace quillora_lib::updater {

Result<std::string> fetch_archive(const Update& update, const PieceCallback& on_piece,
                                  const std::function<void()>& on_finish) {
  HeaderMap headers = update.headers;
  // A caller's own accept header wins over this default.
  if (!headers.contains("accept")) headers.insert("accept", "application/octet-stream");

  FetchSettings settings;
  settings.headers = headers.entries();
  if (update.timeout) settings.timeout_ms = static_cast<long>(update.timeout->count());
  settings.proxy = update.proxy;
  // Plain http only where the configuration allows it for its endpoints.
  settings.allow_http = update.config.dangerous_insecure_transport_protocol;
  settings.max_body = update.max_download;
  settings.min_rate = update.min_rate;
  settings.on_piece = on_piece;

  auto fetched = fetch(update.download_url, settings);
  if (auto* failure = std::get_if<FetchFailure>(&fetched)) return error(ErrorKind::HttpClient, failure->text);
  Fetched& answer = std::get<Fetched>(fetched);
  if (answer.status < 200 || answer.status > 299) {
    std::string status = std::to_string(answer.status);
    if (auto reason = reason_phrase(answer.status); !reason.empty()) status += " " + reason;
    return error(ErrorKind::DownloadFailed, "Download request failed with status: " + status);
  }
  // Marks the end of the transfer, not acceptance: the signature check below can still fail.
  if (on_finish) on_finish();
  if (auto bad = verify_signature(answer.body, update.signature, update.config.pubkey, update.version,
                                     kReleaseTarget)) return *bad;
  // answer refers into fetched, so without the move the whole archive would be copied.
  return std::move(answer.body);
}

}  // namespace quillora_lib::updater
