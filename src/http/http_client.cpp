/*
 * Runs blocking HTTP requests through libcurl and sorts their endings into outcomes.
 * Client::create sets up a share handle with its locks; each perform then makes its own easy
 * handle, attaches the share and passes a Transfer on its stack to the header and body callbacks.
 * Those callbacks collect status and headers, hand the head and the body pieces to the caller's
 * Receiver, and note when the receiver refuses. After the transfer, perform reads the Transfer
 * together with libcurl's code to choose the outcome. CappedBody is a ready receiver that keeps
 * the body in memory.
 */
#include "http/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <mutex>

namespace quillora_lib::http {

namespace {

// A hostile server could send header lines without end; past this the
// request is given up.
constexpr std::size_t kMaxHeadBytes = 1024 * 1024;

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 can be.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A Content-Length value; a "+" in front is allowed.
std::optional<std::uint64_t> parse_length(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // Nineteen digits always fit in 64 bits, so the loop needs no overflow test. A longer or
  // malformed value counts as no declared length, which leaves the limit to the check on each body
  // piece.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// The state of one request, shared by perform and both callbacks. It lives on perform's stack,
// which is enough because curl_easy_perform returns only when the callbacks are finished.
struct Transfer {
  const Receiver* receiver = nullptr;
  long status = 0;
  std::map<std::string, std::string> headers;
  std::size_t head_bytes = 0;
  bool head_done = false;
  bool stopped = false;
};

// libcurl calls this once for each header line, with no closing zero byte, so the length has to
// come from size * count. Returning any other number than that makes libcurl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // The count is not reset at a new status line, so a run of 1xx answers uses up the same
  // allowance.
  t->head_bytes += n;
  if (t->head_bytes > kMaxHeadBytes) return 0;
  std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    // A new answer starts (after a 1xx): only the last one's headers count.
    t->headers.clear();
    t->status = 0;
    auto space = line.find(' ');
    // The three characters after the first space are the code: in "HTTP/1.1 200 OK" the space is
    // at 8, and places 9 to 11 give 2, 20, 200. Searching for the space also covers the shorter
    // "HTTP/2 200".
    if (space != std::string_view::npos && line.size() >= space + 4) {
      long code = 0;
      for (std::size_t i = space + 1; i < space + 4; ++i) {
        char c = line[i];
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
      }
      t->status = code;
    }
    return n;
  }
  if (trim(line).empty()) {
    // A blank line ends a head. Statuses below 200 are passed over, and head_done keeps on_head
    // from being called a second time, for instance after trailers.
    if (t->status >= 200 && !t->head_done) {
      t->head_done = true;
      Head head;
      head.status = t->status;
      auto it = t->headers.find("content-length");
      if (it != t->headers.end()) head.content_length = parse_length(it->second);
      head.headers = t->headers;
      if (t->receiver->on_head && !t->receiver->on_head(head)) {
        t->stopped = true;
        return 0;
      }
    }
    return n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  // emplace leaves an existing entry alone, which is what makes the first of a repeated name win.
  t->headers.emplace(lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Without an on_data the pieces are dropped and the transfer goes on.
  if (t->receiver->on_data && !t->receiver->on_data(std::string_view(data, n))) {
    t->stopped = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  return n;
}

}  // namespace

// call_once makes other threads wait until the first call has finished, so none goes on with
// libcurl half started.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Receiver CappedBody::receiver() {
  Receiver r;
  r.on_head = [this](const Head& head) {
    // The test comes before the reserve, so a declared length past the limit never causes an
    // allocation of that size.
    over_limit_ = head.content_length && *head.content_length > limit_;
    if (!over_limit_) text_.reserve(static_cast<std::size_t>(head.content_length.value_or(64 * 1024)));
    return !over_limit_;
  };
  r.on_data = [this](std::string_view piece) {
    // Tested before appending, so the text never grows past the limit: with a limit of 10 and 8
    // bytes held, a piece of 3 is refused and the 8 stay, while a piece of 2 still fits.
    over_limit_ = text_.size() + piece.size() > limit_;
    if (!over_limit_) text_.append(piece);
    return !over_limit_;
  };
  return r;
}

std::optional<std::string> Result::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

// The share handle: connections, TLS sessions and name lookups, each behind
// its own lock as libcurl asks when handles on several threads share them.
struct Client::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // The cleanup runs in the destructor's body, while the mutexes that libcurl may still lock
  // through the callbacks exist.
  ~Shared() {
    if (share) curl_share_cleanup(share);
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

Client::Client(ClientOptions options, std::unique_ptr<Shared> shared)
    : options_(std::move(options)), shared_(std::move(shared)) {}

Client::~Client() = default;

std::variant<std::shared_ptr<Client>, std::string> Client::create(ClientOptions options) {
  global_init();
  auto shared = std::make_unique<Shared>();
  shared->share = curl_share_init();
  if (!shared->share) return std::string("the connection pool could not be created");
  CURLSHcode rc = curl_share_setopt(shared->share, CURLSHOPT_LOCKFUNC, &Shared::lock);
  if (rc == CURLSHE_OK) rc = curl_share_setopt(shared->share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  // libcurl keeps this raw pointer. It stays valid when the unique_ptr moves into the Client,
  // since the Shared object itself does not move.
  if (rc == CURLSHE_OK) rc = curl_share_setopt(shared->share, CURLSHOPT_USERDATA, shared.get());
  for (curl_lock_data d : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
    if (rc == CURLSHE_OK) rc = curl_share_setopt(shared->share, CURLSHOPT_SHARE, d);
  if (rc != CURLSHE_OK) return std::string(curl_share_strerror(rc));
  // The constructor is private, so make_shared could not call it.
  return std::shared_ptr<Client>(new Client(std::move(options), std::move(shared)));
}

// Blocks until the transfer ends. Failures come back in the Result and its outcome, not as
// exceptions, and the receiver runs on the calling thread.
Result Client::perform(const Request& request, const Receiver& receiver) const {
  Result result;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    result.error_text = "the request could not be prepared";
    return result;
  }
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_SHARE, shared_->share);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const long timeout = request.timeout_seconds > 0 ? request.timeout_seconds : options_.timeout_seconds;
  // Milliseconds win over both limits in seconds: with timeout_ms 1500 and timeout_seconds 5 the
  // request ends after 1.5 seconds.
  if (request.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  else curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout);
  if (options_.stall_seconds > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options_.stall_seconds);
  }
  if (options_.proxy) curl_easy_setopt(c, CURLOPT_PROXY, options_.proxy->c_str());
  if (options_.connect_timeout_seconds > 0)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.connect_timeout_seconds);
  if (options_.accept_compressed) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (!options_.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options_.user_agent.c_str());
  // A test server on this machine is never reached through a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1");

  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else if (request.method != "GET") {
    // This changes only the method's word; a PUT still sends its body through the post fields
    // below.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // POST and PUT always carry a body (an empty one when none is given), so
  // libcurl never falls back to reading one from standard input.
  const bool needs_body = request.method == "POST" || request.method == "PUT";
  if (request.body || needs_body) {
    const std::string empty;
    const std::string& body = request.body ? *request.body : empty;
    // The size has to be set before the copy: libcurl would otherwise measure the text up to its
    // first zero byte and cut a binary body. Copying is needed too, as the empty string ends with
    // this block.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }

  curl_slist* raw_headers = nullptr;
  for (const auto& line : request.headers) raw_headers = curl_slist_append(raw_headers, line.c_str());
  // libcurl does not copy the list, so this owner has to live until the transfer is over.
  std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  Transfer transfer;
  transfer.receiver = &receiver;
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode rc = curl_easy_perform(c);
  // Status and headers are filled in for failed transfers as well, as far as they arrived.
  result.status = transfer.status;
  result.headers = std::move(transfer.headers);
  if (rc != CURLE_OK) {
    result.error_text = curl_easy_strerror(rc);
    result.error_code = static_cast<int>(rc);
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &result.os_errno);
  }
  if (rc == CURLE_OK) {
    result.outcome = Outcome::Completed;
    // The string belongs to the easy handle, so it is copied before the handle is released.
    char* location = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
      result.redirect_url = std::string(location);
  } else if (transfer.stopped) {
    // The order of these tests matters. A refusal in on_head also has head_done set, so stopped
    // comes first; a timeout in the middle of the body has head_done set and becomes BodyFailed,
    // which leaves TimedOut for requests without a head.
    result.outcome = Outcome::Stopped;
  } else if (transfer.head_done) {
    result.outcome = Outcome::BodyFailed;
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    result.outcome = Outcome::TimedOut;
  } else {
    result.outcome = Outcome::Unreachable;
  }
  return result;
}

}  // namespace quillora_lib::http
