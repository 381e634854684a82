#pragma once
// The native side's one HTTP client (libcurl): requests to the maker's
// services share its connections, TLS sessions and name lookups. A caller
// streams the answer through a receiver, so it can refuse a body by its
// declared size before reading it and stop once it has seen too much.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillora_lib::http {

struct ClientOptions {
  std::string user_agent;
  long timeout_seconds = 60;          // the whole request, body included
  long connect_timeout_seconds = 0;   // 0: only the whole-request limit
  bool accept_compressed = false;     // ask for gzip/brotli and decode it
  // A proxy for every scheme; none: the system's settings (the *_proxy
  // variables of the environment).
  std::optional<std::string> proxy;
  // Give up once the answer has come slower than one byte a second for this
  // long (0: never), so a stalled peer ends even without a whole-request limit.
  long stall_seconds = 0;
};

struct Request {
  std::string method = "GET";
  std::string url;
  // Allowed schemes, as libcurl spells them ("https", or "http" for a test
  // server on this machine).
  std::string protocols = "https";
  std::vector<std::string> headers;   // "Name: value"
  std::optional<std::string> body;
  long timeout_seconds = 0;           // 0: the client's limit
  long timeout_ms = 0;                // when above 0, the limit in milliseconds
};

// What is known of an answer once its head has arrived.
struct Head {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::map<std::string, std::string> headers;  // names in lower case; the first of a name wins
};

struct Receiver {
  // Called once the final head has arrived; false stops before the body.
  std::function<bool(const Head&)> on_head;
  // Called for each piece of the body; false stops the transfer.
  std::function<bool(std::string_view)> on_data;
};

// Gathers a body in memory up to `limit` bytes: a declared length past it is
// refused before any of the body is read, a streamed body once it passes it.
class CappedBody {
 public:
  explicit CappedBody(std::size_t limit) : limit_(limit) {}
  CappedBody(const CappedBody&) = delete;
  CappedBody& operator=(const CappedBody&) = delete;

  // A receiver that fills this body; it must not outlive it.
  Receiver receiver();
  bool over_limit() const { return over_limit_; }
  std::string& text() { return text_; }

 private:
  std::size_t limit_;
  bool over_limit_ = false;
  std::string text_;
};

enum class Outcome {
  Completed,      // the whole answer arrived
  Stopped,        // the receiver stopped it
  TimedOut,       // the time limit passed before an answer arrived
  Unreachable,    // no answer: name lookup, connection or TLS failed
  BodyFailed,     // the answer's head arrived, then its body broke off
  NotPrepared,    // the request could not be set up
};

struct Result {
  Outcome outcome = Outcome::NotPrepared;
  long status = 0;
  // Headers of the final answer, names in lower case; the first of a name wins.
  std::map<std::string, std::string> headers;
  // Where a 3xx answer points, resolved against the request's address.
  std::optional<std::string> redirect_url;
  std::string error_text;  // libcurl's words for a failure
  int error_code = 0;      // libcurl's code for it (CURLcode)
  long os_errno = 0;       // the system's error number of a failed connection

  std::optional<std::string> header(const std::string& lower_name) const;
};

class Client {
 public:
  // The client, or libcurl's reason why it cannot be built.
  static std::variant<std::shared_ptr<Client>, std::string> create(ClientOptions options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends one request; never follows redirects. Safe to call from several
  // threads at once.
  Result perform(const Request& request, const Receiver& receiver) const;

  const ClientOptions& options() const { return options_; }

 private:
  struct Shared;
  Client(ClientOptions options, std::unique_ptr<Shared> shared);
  ClientOptions options_;
  std::unique_ptr<Shared> shared_;
};

// libcurl's process-wide start (TLS included); done once, before any client.
void global_init();

}  // namespace quillora_lib::http
