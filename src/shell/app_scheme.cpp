/*
 * Answers the web view's requests under the application's own origin, both for page files and for
 * commands the page posts. on_request sorts them: a command goes through handle_command, an
 * asynchronous body read, with_body and run_call to the dispatcher, while other paths go to
 * serve_asset or, in development builds, to the development server. Both routes end in finish,
 * which turns a Response into WebKit's reply. Requests are reference-counted by hand across
 * asynchronous steps, and command answers may come from another thread, so PendingCall brings them
 * back to the main thread and lets one answer through.
 */
#include "shell/app_scheme.hpp"

#include "lib/launch_trace.hpp"

#include <libsoup/soup.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/bounded_json.hpp"
#include "lib/channel_limits.hpp"
#include "lib/percent_text.hpp"
#include "shell/post_main.hpp"

namespace quillora_lib::shell {

namespace {

// Whoever fills one in must set the body before finish, which reads its size and then drops the
// reference. A Response is therefore good for a single finish.
struct Response {
  guint status = 200;
  std::string content_type;
  GBytes* body = nullptr;  // owned
  // Extra headers; finish adds Content-Type itself from content_type, so it does not belong here.
  std::vector<std::pair<std::string, std::string>> headers;
};

// Moves the vector to the heap and lends its buffer to the GBytes, so a large file or reply is not
// copied. The vector is deleted when the last reference to the bytes goes, which may be after
// finish returns, while WebKit still reads the stream.
GBytes* bytes_from(std::vector<std::uint8_t>&& data) {
  auto* owned = new std::vector<std::uint8_t>(std::move(data));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
}

// Copies the text, so the string may be a temporary.
GBytes* bytes_from(const std::string& text) { return g_bytes_new(text.data(), text.size()); }

// Consumes r.body. The stream holds its own reference to the bytes, and WebKit holds what it needs
// of the response, so the local references can be dropped at the end. Call it once per request.
void finish(WebKitURISchemeRequest* request, Response r) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(r.body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(r.body)));
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // fetch() sees no Content-Type unless it is also a header.
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers here, which is why they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(r.body);
}

// Used for command answers and for error texts. With no-store, an earlier answer is not reused for
// a later request to the same address.
Response json_response(guint status, const Json& value) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  // The replace handler puts a substitute character where the text is not valid UTF-8. The default
  // handler would throw, and a decoded path echoed in a "not found" text can hold such bytes.
  r.body = bytes_from(value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Passed to prepare_page as its source of nonces. 16 random bytes make 24 base64 characters, and
// the buffer's 25th byte is for the terminating zero.
std::string random_nonce() {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  char b64[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, raw, sizeof raw, sodium_base64_VARIANT_ORIGINAL);
  return b64;
}

Response page_response(SchemeServices& s, const std::string& key, std::vector<std::uint8_t> bytes,
                       std::string content_type) {
  Response r;
  r.content_type = std::move(content_type);
  // The type is tested as well as the key because the development server route passes an empty
  // key. Testing the prefix also accepts a type with parameters, such as "text/html;
  // charset=utf-8".
  if (assets::is_html(key) || r.content_type.rfind("text/html", 0) == 0) {
    std::vector<std::string> hashes;
    if (s.add_script_hashes && s.assets) hashes = s.assets->hashes_for(key);
    auto page = assets::prepare_page(std::string(bytes.begin(), bytes.end()), s.policy, hashes, random_nonce);
    // The policy comes back from prepare_page together with the changed HTML. Header and body must
    // be sent as a pair, since the nonces are made anew for each response.
    r.headers.emplace_back("Content-Security-Policy", page.policy);
    r.body = bytes_from(page.html);
  } else {
    r.body = bytes_from(std::move(bytes));
  }
  return r;
}

// A file held by the warm-up is used first, then the asset store; with neither, the page gets a
// 404.
void serve_asset(SchemeServices& s, WebKitURISchemeRequest* request, const std::string& path) {
  if (s.warmup) {
    if (auto bytes = s.warmup->take(path)) {
      finish(request, page_response(s, path, std::move(*bytes), std::string(assets::content_type(path))));
      return;
    }
  }
  auto served = s.assets ? s.assets->serve(path) : std::nullopt;
  if (!served) {
    finish(request, json_response(404, Json("not found: " + path)));
    return;
  }
  // Type and script hashes follow the key the store reports, which need not equal the requested
  // path.
  std::string type(assets::content_type(served->key));
  finish(request, page_response(s, served->key, std::move(served->bytes), type));
}

#ifdef QUILLORA_DEV_SERVER
// Keeps one proxied fetch alive until its callback runs: it owns a reference to the request and
// one to the message, both released at the callback's end. The services are borrowed and must
// outlive the fetch.
struct DevFetch {
  SchemeServices* services;
  WebKitURISchemeRequest* request;
  SoupMessage* message;
};

// Created on first use and kept for the life of the program, so all fetches share one session.
SoupSession* dev_session() {
  static SoupSession* session = soup_session_new();
  return session;
}

// Development builds: the page and its modules come from Vite's server, under
// our own origin, so the command channel stays same-origin.
void serve_from_dev_server(SchemeServices& s, WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // on_request has already matched the origin and the slash after it, so this cut is in range and
  // the rest starts with "/". Cutting the full address instead of using the path keeps the query
  // string.
  std::string rest = uri.substr(std::strlen(kAppOrigin));
  std::string target = s.dev_server + rest;
  SoupMessage* msg = soup_message_new("GET", target.c_str());
  if (!msg) {
    finish(request, json_response(400, Json("bad path")));
    return;
  }
  auto* fetch = new DevFetch{&s, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), msg};
  soup_session_send_and_read_async(
      dev_session(), msg, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<DevFetch> f(static_cast<DevFetch*>(data));
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        if (!body) {
          finish(f->request, json_response(502, Json(std::string("development server: ") + error->message)));
          g_error_free(error);
        } else {
          gsize size = 0;
          auto* data_ptr = static_cast<const std::uint8_t*>(g_bytes_get_data(body, &size));
          std::vector<std::uint8_t> bytes(data_ptr, data_ptr + size);
          g_bytes_unref(body);
          const char* type = soup_message_headers_get_content_type(
              soup_message_get_response_headers(f->message), nullptr);
          auto r = page_response(*f->services, "", std::move(bytes), type ? type : "application/octet-stream");
          // page_response leaves the status at 200, so the server's own status, such as 404, is
          // copied over it.
          r.status = soup_message_get_status(f->message);
          finish(f->request, std::move(r));
        }
        g_object_unref(f->message);
        g_object_unref(f->request);
      },
      fetch);
}
#endif

// One pending command call: holds the request until the one answer is sent.
class PendingCall {
 public:
  explicit PendingCall(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  // Runs when the last shared copy of the responder is gone, on whichever thread that happens.
  // Both branches post to the main thread, so the request is finished and released there.
  ~PendingCall() {
    if (!answered_.exchange(true)) {
      // A responder dropped without an answer still answers the page.
      auto* request = request_;
      post_main([request] {
        finish(request, json_response(500, Json("the command ended without an answer")));
        g_object_unref(request);
      });
    } else {
      auto* request = request_;
      post_main([request] { g_object_unref(request); });
    }
  }
  void answer(CommandReply reply) {
    // The first answer wins, even when two threads race; later ones are ignored.
    if (answered_.exchange(true)) return;
    // The queued answer needs a reference of its own, because this object may be destroyed before
    // the main thread gets to run it.
    auto* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
    auto send = [request, reply = std::move(reply)]() mutable {
      Response r;
      switch (reply.kind) {
        case CommandReply::Kind::Value: r = json_response(200, reply.json); break;
        case CommandReply::Kind::Failure: r = json_response(400, reply.json); break;
        case CommandReply::Kind::Raw:
          r.content_type = "application/octet-stream";
          // Moves the bytes out of the captured reply, so this closure may run only once.
          r.body = bytes_from(std::move(reply.bytes));
          r.headers.emplace_back("Cache-Control", "no-store");
          break;
      }
      finish(request, std::move(r));
      g_object_unref(request);
    };
    // Sync commands answer on the main thread at once; others are posted there.
    if (g_main_context_is_owner(g_main_context_default())) send();
    else post_main(std::move(send));
  }

 private:
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

// State of one command while its body is being read. It is handed on as a raw pointer, and the
// function that ends the read, with_body or refuse_oversized_body, also frees it and drops its
// request reference.
struct BodyRead {
  SchemeServices* services;
  WebKitURISchemeRequest* request;
  CommandRequest call;
  // Whether the calling view showed the application's own page when the request arrived; a
  // navigation during the body read does not change it.
  bool own_page;
  GInputStream* stream = nullptr;
  std::size_t limit = 0;
};

// The refusal check comes before dispatch, so a refused command does not start. The responder
// shares ownership of the pending call, which lets a command answer long after this function has
// returned.
void run_call(SchemeServices& s, WebKitURISchemeRequest* request, CommandRequest call, bool own_page) {
  auto pending = std::make_shared<PendingCall>(request);
  if (s.refuse) {
    if (auto why = s.refuse(call, own_page)) {
      pending->answer(CommandReply::failure(Json(*why)));
      return;
    }
  }
  // Copied because the call is moved into dispatch, and the name is still needed for the not-found
  // text.
  std::string name = call.name;
  bool handled = s.dispatcher->dispatch(std::move(call), [pending](CommandReply reply) {
    pending->answer(std::move(reply));
  });
  if (!handled) pending->answer(CommandReply::failure(Json(Dispatcher::not_found_text(name))));
}

// The body has been read into read->call.body; decide JSON or raw and run.
void with_body(BodyRead* read) {
  // Frees the read state on every return, but not its request reference, which each path drops by
  // hand. The PendingCall holds another reference, so a command still running keeps its request.
  std::unique_ptr<BodyRead> r(read);
  CommandRequest& call = r->call;
  auto type = call.header("content-type").value_or("");
  if (is_json_body(type)) {
    std::string text(call.body.begin(), call.body.end());
    call.body.clear();
    // An empty JSON body counts as an empty object, so a command without arguments can be posted
    // with no body.
    if (text.empty()) text = "{}";
    std::string why;
    auto args = parse_bounded_json(text, &why);
    if (!args) {
      auto pending = std::make_shared<PendingCall>(r->request);
      pending->answer(CommandReply::failure(Json("invalid JSON arguments for command `" + call.name + "`: " + why)));
      g_object_unref(r->request);
      return;
    }
    call.args = std::move(*args);
  } else {
    // The bytes stay in call.body for the command to read; for JSON they were cleared above and
    // the arguments are in call.args.
    call.raw = true;
  }
  run_call(*r->services, r->request, std::move(call), r->own_page);
  g_object_unref(r->request);
}

void refuse_oversized_body(BodyRead* read) {
  auto pending = std::make_shared<PendingCall>(read->request);
  pending->answer(CommandReply::failure(Json("the request body of command `" + read->call.name +
                                             "` is larger than the " + std::to_string(read->limit) +
                                             " bytes it may carry")));
  // The stream is closed with the rest of the body unread. It is null when no stream was given.
  if (read->stream) {
    g_input_stream_close(read->stream, nullptr, nullptr);
    g_object_unref(read->stream);
  }
  g_object_unref(read->request);
  delete read;
}

// Reads the request body in large steps straight into the call's buffer.
void read_body_step(BodyRead* read) {
  // Asks for up to 1 MiB (1 << 20 bytes). The callback either ends the read or calls this function
  // again, so one chunk is in flight at a time and the order of the bytes is kept.
  g_input_stream_read_bytes_async(
      read->stream, 1 << 20, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* read = static_cast<BodyRead*>(data);
        GError* error = nullptr;
        GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!chunk) {
          auto pending = std::make_shared<PendingCall>(read->request);
          pending->answer(CommandReply::failure(
              Json(std::string("the request body could not be read: ") + (error ? error->message : ""))));
          if (error) g_error_free(error);
          g_object_unref(read->stream);
          g_object_unref(read->request);
          delete read;
          return;
        }
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
        // An empty chunk marks the end of the body. The stream is released and cleared here
        // because with_body does not release it.
        if (size == 0) {
          g_bytes_unref(chunk);
          g_input_stream_close(read->stream, nullptr, nullptr);
          g_object_unref(read->stream);
          read->stream = nullptr;
          with_body(read);
          return;
        }
        // Counts what really arrived, as Content-Length may be absent or too small. With a limit
        // of 10 and 8 bytes held, a chunk of 2 is accepted, while one of 4 makes 12 and refuses
        // the whole command.
        if (read->call.body.size() + size > read->limit) {
          // Stop reading: nothing more of this body is taken into memory.
          g_bytes_unref(chunk);
          refuse_oversized_body(read);
          return;
        }
        read->call.body.insert(read->call.body.end(), bytes, bytes + size);
        g_bytes_unref(chunk);
        read_body_step(read);
      },
      read);
}

// Gathers what is known about the caller before any body is read. Without a web view the window
// label is empty and the call does not count as coming from the own page.
void handle_command(SchemeServices& s, WebKitURISchemeRequest* request, const std::string& name) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* read = new BodyRead{&s, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), {}, false};
  read->call.name = name;
  read->call.window = view && s.label_of ? s.label_of(view) : "";
  read->own_page = view && is_own_page(webkit_web_view_get_uri(view));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* n, const char* v, gpointer data) {
          // Names are stored in lower case because the lookups here ask for "content-type" and
          // "content-length". If a name occurs twice, the last value stays.
          std::string key(n);
          std::transform(key.begin(), key.end(), key.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
          static_cast<CommandRequest*>(data)->headers[key] = v;
        },
        &read->call);
  }
  read->stream = webkit_uri_scheme_request_get_http_body(request);
  if (!read->stream) {
    with_body(read);
    return;
  }
  read->limit = body_limit(name, read->call.header("content-type").value_or(""));
  if (auto length = read->call.header("content-length")) {
    // A value that is not a number gives 0 and one too large for the type gives its maximum. The
    // first leaves the check to the read loop; the second is refused here, before reserve can ask
    // for that much memory.
    std::size_t n = std::strtoull(length->c_str(), nullptr, 10);
    if (n > read->limit) {
      refuse_oversized_body(read);
      return;
    }
    read->call.body.reserve(n);
  }
  read_body_step(read);
}

// The order of the checks matters: origin first, then commands by their undecoded path, and only
// then decoding for files.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& s = *static_cast<SchemeServices*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string origin_prefix = std::string(kAppOrigin) + "/";
  if (std::strncmp(uri, origin_prefix.c_str(), origin_prefix.size()) != 0) {
    finish(request, json_response(403, Json("forbidden host")));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view raw = raw_path ? raw_path : "/";
  // The page's requests in order, beside the start's own steps (the path only: command
  // names and asset files, never a body).
  if (launch_tracing()) launch_step(("request " + std::string(raw.substr(0, 80))).c_str());
  bool post = method && std::strcmp(method, "POST") == 0;
  if (raw.rfind("/ipc/", 0) == 0 || post) {
    // Only commands are posted; anything else posted is not found, never a page.
    auto name = command_name_of(raw);
    // A GET to "/ipc/..." gets 405, while a POST to a path that names no command gets 404.
    if (!name || !post) {
      finish(request, post ? json_response(404, Json("not found"))
                           : json_response(405, Json("commands are sent with POST")));
      return;
    }
    handle_command(s, request, *name);
    return;
  }
  // Text that cannot be decoded gets the same 404 as a missing file.
  auto decoded = percent_decode(raw);
  if (!decoded) {
    finish(request, json_response(404, Json("not found")));
    return;
  }
  std::string path = *decoded;
#ifdef QUILLORA_DEV_SERVER
  if (!s.dev_server.empty()) {
    serve_from_dev_server(s, request);
    return;
  }
#endif
  serve_asset(s, request, path);
}

}  // namespace

bool is_own_page(const char* uri) {
  if (!uri) return false;
  // The closing slash is part of the comparison, so an address that merely begins with the same
  // characters, such as a longer host name, does not match.
  std::string prefix = std::string(kAppOrigin) + "/";
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// The services are passed to on_request as a plain pointer with no destroy function, so they must
// outlive the context's use of the scheme.
void register_app_scheme(WebKitWebContext* context, SchemeServices& services) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, &services, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace quillora_lib::shell
