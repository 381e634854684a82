/*
 * Sends requests through the relay to a local HTTP server whose handlers record what arrives, so
 * both the answer and the traffic can be checked. Most tests call send directly and unpack its
 * variant with error_of or answer_of. Two go through a Dispatcher, which adds the JSON arguments
 * and a separate pool for web calls. Refusal tests count the server's hits to show that nothing
 * was sent. Endpoint parsing and origin comparison are tested without a server.
 */
#include "api/api_relay.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "api/commands.hpp"
#include "loopback_server.hpp"

using namespace quillora_lib;
using namespace quillora_lib::api;

namespace {

using quillora_test::LoopbackServer;
using quillora_test::kLoopback;

ApiRequest get(std::string path) { return ApiRequest{"GET", std::move(path), {}, {}, {}}; }

// Returns the error held in the result. If there is an answer instead, the test is marked as
// failed and a placeholder error is returned, so the caller can go on comparing without an
// exception.
CommandError error_of(const std::variant<ApiAnswer, CommandError>& result) {
  if (auto* e = std::get_if<CommandError>(&result)) return *e;
  ADD_FAILURE() << "expected a failure, got status " << std::get<ApiAnswer>(result).status;
  return CommandError(CommandError::Kind::Failed, "");
}

ApiAnswer answer_of(const std::variant<ApiAnswer, CommandError>& result) {
  if (auto* a = std::get_if<ApiAnswer>(&result)) return *a;
  ADD_FAILURE() << "expected an answer, got " << std::get<CommandError>(result).message;
  return {};
}

}  // namespace

TEST(ApiRelay, GetAnswersStatusBodyEtagAndRetryAfterThroughTheCommand) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  std::string seen_auth, seen_match;
  web.server().Get("/api/v1/config", [&](const httplib::Request& req, httplib::Response& res) {
    seen_auth = req.get_header_value("Authorization");
    seen_match = req.get_header_value("If-None-Match");
    // The second call sends the tag from the first and gets a 304 with no body, as an unchanged
    // resource would answer.
    if (seen_match == "\"v7\"") {
      res.status = 304;
      res.set_header("ETag", "\"v7\"");
      return;
    }
    res.set_header("ETag", "\"v7\"");
    res.set_header("Retry-After", "120");
    res.set_content(R"({"config":"a.b.c"})", "application/json");
  });

  WorkerPool pool(2), web_calls(2);
  Dispatcher dispatcher(pool);
  register_api_commands(dispatcher, web_calls, std::make_shared<const ApiRelay>(web.endpoint()));
  // Turns the dispatcher's callback into a plain return value. Capturing the promise by reference
  // works because get() blocks until the callback has set it.
  auto call = [&](Json request) {
    CommandRequest req;
    req.name = kApiRequestCommand;
    req.args = Json{{"request", std::move(request)}};
    std::promise<CommandReply> done;
    EXPECT_TRUE(dispatcher.dispatch(std::move(req), [&](CommandReply r) { done.set_value(std::move(r)); }));
    return done.get_future().get();
  };

  // Null body and ifNoneMatch count as absent, so the server sees no If-None-Match header. The
  // body of the answer comes back as text, not as parsed JSON.
  CommandReply first = call(Json{{"method", "GET"}, {"path", "/api/v1/config"}, {"body", nullptr},
                                 {"bearer", "tok-123"}, {"ifNoneMatch", nullptr}});
  ASSERT_TRUE(first.ok()) << first.json.dump();
  EXPECT_EQ(first.json, (Json{{"status", 200}, {"body", R"({"config":"a.b.c"})"}, {"etag", "\"v7\""},
                              {"retryAfter", "120"}}));
  EXPECT_EQ(seen_auth, "Bearer tok-123");
  EXPECT_EQ(seen_match, "");

  // Fields may also be left out altogether. The 304 is a successful reply with an empty body, and
  // the empty Authorization shows that the first call's token was not carried over.
  CommandReply second = call(Json{{"method", "GET"}, {"path", "/api/v1/config"}, {"ifNoneMatch", "\"v7\""}});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.json["status"], 304);
  EXPECT_EQ(second.json["body"], "");
  EXPECT_EQ(second.json["retryAfter"], nullptr);
  EXPECT_EQ(seen_auth, "");

  // A path of the wrong type fails while the arguments are read. That error is a plain string,
  // unlike the relay's own errors, which are objects with a kind.
  CommandReply bad = call(Json{{"method", "GET"}, {"path", 7}});
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.json.is_string());
  EXPECT_NE(bad.json.get<std::string>().find("invalid args `request` for command `api_request`"), std::string::npos);
}

TEST(ApiRelay, SendsTheBodyForEachAllowedMethod) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  // Echoes method, content type and body with single spaces between them. A DELETE without a body
  // has no content type either, which leaves "DELETE" and two spaces. The 201 for POST shows that
  // the status is passed on unchanged.
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.status = req.method == "POST" ? 201 : 200;
    res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
  };
  web.server().Post("/api/v1/support/reports", echo);
  web.server().Put("/api/v1/share/patterns/p1/progress", echo);
  web.server().Delete("/api/v1/share/links/l1", echo);
  ApiRelay relay(web.endpoint());

  struct Case { const char* method; const char* path; std::optional<std::string> body; long status; const char* echoed; };
  for (const Case& c : {
           Case{"POST", "/api/v1/support/reports", R"({"a":1})", 201, R"(POST application/json {"a":1})"},
           Case{"PUT", "/api/v1/share/patterns/p1/progress", R"({"marks":[]})", 200, R"(PUT application/json {"marks":[]})"},
           Case{"DELETE", "/api/v1/share/links/l1", std::nullopt, 200, "DELETE  "},
       }) {
    ApiAnswer a = answer_of(relay.send(ApiRequest{c.method, c.path, c.body, {}, {}}));
    EXPECT_EQ(a.status, c.status) << c.method;
    EXPECT_EQ(a.body, c.echoed) << c.method;
  }
}

TEST(ApiRelay, RefusesRequestsOutsideTheSafeFormWithoutSendingThem) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  // Handlers run on the server's threads, so the counter is atomic. The pattern matches any path,
  // so a GET that slipped past the checks would be counted.
  std::atomic<int> hits{0};
  web.server().Get(R"(.*)", [&](const httplib::Request&, httplib::Response& res) { ++hits; res.set_content("x", "text/plain"); });
  ApiRelay relay(web.endpoint());

  // The list covers ways to reach another host, to leave the folder or to break the request line.
  // Encoded dots and slashes are refused too, because a server may decode them into path steps.
  const char* refused_paths[] = {
      "https://evil.example/api/v1/config",  // absolute URL
      "api/v1/config",                       // not rooted
      "//evil.example/api/v1/config",
      "/api/v1//config",
      "/api/v1/config/../../admin",
      "/api/v1/share/..",
      "/api/v1/config@evil.example",
      "/api/v1/config\r\nX-Injected: 1",
      "/api/v1/config\n",
      "/api/v1/config\t",
      "/api/v1/config x",
      "/api/v1/share/%2e%2e/admin",
      "/api/v1/share/a%2Fb",
      "/api/v1/config\\..\\x",
      "/api/v1/configuration",               // only the folder itself and below
      "/api/v1/share/",                      // the share folder needs a name
      "/api/v1/users",
      "/",
      "",
  };
  for (const char* path : refused_paths) {
    CommandError e = error_of(relay.send(get(path)));
    EXPECT_EQ(e.kind, CommandError::Kind::Forbidden) << path;
  }
  // Methods are compared exactly: lower case and a trailing space are both refused.
  for (const char* method : {"PATCH", "get", "HEAD", "OPTIONS", "GET "}) {
    CommandError e = error_of(relay.send(ApiRequest{method, "/api/v1/config", {}, {}, {}}));
    EXPECT_EQ(e.kind, CommandError::Kind::Forbidden) << method;
  }

  const std::string secret = "s3cret-token";
  ApiRequest injected = get("/api/v1/config");
  // A line break in a header value would start a new header. Such values give Invalid, while a
  // refused path or method gives Forbidden.
  injected.if_none_match = "\"v1\"\r\nX-Injected: 1";
  EXPECT_EQ(error_of(relay.send(injected)).kind, CommandError::Kind::Invalid);
  ApiRequest bad_bearer = get("/api/v1/config");
  bad_bearer.bearer = secret + "\r\nX-Injected: 1";
  CommandError e = error_of(relay.send(bad_bearer));
  EXPECT_EQ(e.kind, CommandError::Kind::Invalid);
  // Error messages can end up in logs or on screen, so the token must not appear in them, whether
  // the token itself or the path was refused.
  EXPECT_EQ(e.message.find(secret), std::string::npos);
  ApiRequest refused_with_bearer = get("/api/v1/users");
  refused_with_bearer.bearer = secret;
  EXPECT_EQ(error_of(relay.send(refused_with_bearer)).message.find(secret), std::string::npos);

  // Read after all the refused requests above, so one zero covers the whole set.
  EXPECT_EQ(hits.load(), 0);
  // Queries are allowed on these paths, and %3A may stand in a query although encoded dots and
  // slashes are refused in the path.
  for (const char* path : {"/api/v1/config", "/api/v1/config?channel=beta", "/api/v1/store/templates",
                           "/api/v1/share/patterns/p1/notes?since=2026-01-01T00%3A00%3A00Z"})
    EXPECT_TRUE(path_allowed(path)) << path;
}

TEST(ApiRelay, StoreRoutesPassOnlyInTheirOwnShapeAndMethod) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  std::atomic<int> hits{0};
  std::string seen;
  auto echo = [&](const httplib::Request& req, httplib::Response& res) {
    ++hits;
    // The target is the raw path with its query, so the comparison also shows that escapes such as
    // %2C reach the server unchanged.
    seen = req.method + " " + req.target + " " + req.body;
    res.set_content(R"({"document":"a.b.c"})", "application/json");
  };
  web.server().Get(R"(.*)", echo);
  web.server().Post(R"(.*)", echo);
  web.server().Put(R"(.*)", echo);
  web.server().Delete(R"(.*)", echo);
  ApiRelay relay(web.endpoint());

  struct Sent { const char* method; const char* path; std::optional<std::string> body; const char* seen; };
  for (const Sent& c : {
           Sent{"GET", "/api/v2/store/catalogue", std::nullopt, "GET /api/v2/store/catalogue "},
           Sent{"GET", "/api/v2/store/listings/rose-blanket?appVersion=1.2.0&platform=linux&capabilities=bundle%2Cgraphic-pack",
                std::nullopt,
                "GET /api/v2/store/listings/rose-blanket?appVersion=1.2.0&platform=linux&capabilities=bundle%2Cgraphic-pack "},
           Sent{"POST", "/api/v2/store/downloads", R"({"listingId":"a"})", R"(POST /api/v2/store/downloads {"listingId":"a"})"},
       }) {
    ApiAnswer a = answer_of(relay.send(ApiRequest{c.method, c.path, c.body, {}, {}}));
    EXPECT_EQ(a.status, 200) << c.path;
    EXPECT_EQ(seen, c.seen);
  }
  // Three requests have arrived by now. The count must stay there through the refused ones below.
  const int sent = hits.load();

  struct Refused { const char* method; const char* path; };
  // Most entries differ from an accepted route in one respect: the method, an extra path step, a
  // query on the catalogue, or a listing name that is missing, made of dots or split by a slash.
  for (const Refused& c : {
           Refused{"POST", "/api/v2/store/catalogue"},
           Refused{"GET", "/api/v2/store/catalogue/extra"},
           Refused{"GET", "/api/v2/store/catalogue?x=1"},
           Refused{"GET", "/api/v2/store/catalogues"},
           Refused{"DELETE", "/api/v2/store/listings/rose"},
           Refused{"GET", "/api/v2/store/listings/"},
           Refused{"GET", "/api/v2/store/listings/rose/blanket"},
           Refused{"GET", "/api/v2/store/listings/rose%2Fblanket"},
           Refused{"GET", "/api/v2/store/listings/."},
           Refused{"GET", "/api/v2/store/listings/.."},
           Refused{"GET", "/api/v2/store/downloads"},
           Refused{"PUT", "/api/v2/store/downloads"},
           Refused{"POST", "/api/v2/store/downloads/1"},
           Refused{"POST", "/api/v2/store/stream"},
           Refused{"GET", "/api/v2/store"},
       }) {
    CommandError e = error_of(relay.send(ApiRequest{c.method, c.path, std::string("{}"), {}, {}}));
    EXPECT_EQ(e.kind, CommandError::Kind::Forbidden) << c.method << " " << c.path;
  }
  EXPECT_EQ(hits.load(), sent);
}

TEST(ApiRelay, FollowsRedirectsOnlyWithinTheHostAndTheAllowedPaths) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  // This name usually reaches the same machine and uses the same port, but the host text differs
  // from the endpoint's. The relay must therefore treat it as another host.
  const std::string other_host = "http://localhost:" + std::to_string(web.port());
  // The query picks the redirect. The https case keeps host and port and changes only the scheme,
  // and the outside case stays on the host but leaves the allowed paths. Between them they cover
  // statuses 301, 302, 307 and 308.
  web.server().Get("/api/v1/config", [&](const httplib::Request& req, httplib::Response& res) {
    std::string to = req.get_param_value("to");
    if (to == "moved") res.set_redirect("/api/v1/config/v2", 301);
    else if (to == "otherHost") res.set_redirect(other_host + "/api/v1/config", 302);
    else if (to == "farHost") res.set_redirect("https://evil.example/api/v1/config", 307);
    else if (to == "https") res.set_redirect("https://127.0.0.1:" + std::to_string(web.port()) + "/api/v1/config", 308);
    else if (to == "outside") res.set_redirect("/api/v1/users", 302);
    else if (to == "loop") res.set_redirect("/api/v1/config?to=loop", 302);
  });
  web.server().Get("/api/v1/config/v2", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("moved here", "text/plain");
  });
  ApiRelay relay(web.endpoint());

  ApiAnswer moved = answer_of(relay.send(get("/api/v1/config?to=moved")));
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(moved.body, "moved here");
  for (const char* to : {"otherHost", "farHost", "https", "outside"})
    EXPECT_EQ(error_of(relay.send(get(std::string("/api/v1/config?to=") + to))).kind,
              CommandError::Kind::Forbidden) << to;
  // Each step of the loop is allowed in itself, so it ends when the relay gives up following. That
  // is why the kind is Failed and not Forbidden.
  EXPECT_EQ(error_of(relay.send(get("/api/v1/config?to=loop"))).kind, CommandError::Kind::Failed);
}

TEST(ApiRelay, NoServerIsOfflineAndTooLargeAnAnswerIsRefused) {
  NEEDS_LOOPBACK();
  ApiEndpoint gone;
  {
    // The server lives only inside this block. Its endpoint is kept, so the request goes to a port
    // where it no longer listens.
    LoopbackServer web;
    gone = web.endpoint();
  }
  ApiRequest request = get("/api/v1/config");
  request.bearer = "s3cret-token";
  CommandError offline = error_of(ApiRelay(gone).send(request));
  EXPECT_EQ(offline.kind, CommandError::Kind::Offline);
  EXPECT_EQ(offline.message.find("s3cret"), std::string::npos);
  EXPECT_EQ(CommandError(offline).to_json()["kind"], "offline");

  LoopbackServer web;
  web.server().Get("/api/v1/store/templates", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(4096, 'x') + "\xff\xfe", "application/json");
  });
  // The second constructor argument limits the size of an answer in bytes. The 4098 bytes exceed
  // 1024 and are refused as a whole, not cut short, while the default limit below lets them
  // through.
  EXPECT_EQ(error_of(ApiRelay(web.endpoint(), 1024).send(get("/api/v1/store/templates"))).kind,
            CommandError::Kind::Invalid);
  // Bytes that are not UTF-8 cannot travel as JSON text; they become U+FFFD.
  ApiAnswer fits = answer_of(ApiRelay(web.endpoint()).send(get("/api/v1/store/templates")));
  // Each of the two bad bytes becomes its own three-byte character, so the text grows from 4098 to
  // 4102 bytes.
  EXPECT_EQ(fits.body, std::string(4096, 'x') + "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(ApiEndpoint, TakesHttpsHostsAndPlainHttpOnlyOnLoopback) {
  EXPECT_EQ(ApiEndpoint::parse("https://quillora.fenwarder.app")->origin(), "https://quillora.fenwarder.app");
  // A lone trailing slash is dropped and a port that was given is kept.
  EXPECT_EQ(ApiEndpoint::parse("https://api.example:8443/")->origin(), "https://api.example:8443");
  // Plain http is refused even for the name localhost. A user name, a path, an empty host and
  // ports outside 1 to 65535 are refused as well.
  for (const char* bad : {"http://quillora.fenwarder.app", "http://localhost:80", "ftp://x", "https://",
                          "https://a@b", "https://host/path", "https://host:0", "https://host:99999"})
    EXPECT_FALSE(ApiEndpoint::parse(bad)) << bad;
  EXPECT_EQ(ApiEndpoint::parse("http://127.0.0.1:8080").has_value(), kLoopback);
  EXPECT_EQ(default_endpoint().scheme == "https" || kLoopback, true);

  // Port 0 here stands for the scheme's default, so an address with :443 and one without a port
  // both match. Upper and lower case in the host make no difference.
  ApiEndpoint maker{"https", "quillora.fenwarder.app", 0};
  EXPECT_TRUE(same_origin(maker, "https://quillora.fenwarder.app/api/v1/config"));
  EXPECT_TRUE(same_origin(maker, "https://QUILLORA.fenwarder.app:443/api/v1/config"));
  // Whole hosts are compared, not prefixes: a longer name that begins with the right host is
  // refused. So are another scheme or port, a user name, and text that is no address.
  for (const char* other : {"http://quillora.fenwarder.app/api/v1/config",
                            "https://quillora.fenwarder.app:8443/api/v1/config",
                            "https://quillora.fenwarder.app.evil.example/api/v1/config",
                            "https://user@quillora.fenwarder.app/api/v1/config", "not a url"})
    EXPECT_FALSE(same_origin(maker, other)) << other;
}

TEST(ApiRelay, StalledWebCallsNeverHoldUpOtherCommands) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  std::promise<void> release;
  // A shared future lets all the handlers wait at one gate, which a single set_value opens for
  // them together.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> answered{0};
  web.server().Get("/api/v1/config", [&](const httplib::Request&, httplib::Response& res) {
    released.wait();
    res.set_content("{}", "application/json");
  });
  // The dispatcher's pool has two threads and eight calls will stall. If web calls ran on that
  // pool, the quick command would never get a thread and the test would hang.
  WorkerPool pool(2), web_calls(kWebCallThreads);
  Dispatcher dispatcher(pool);
  register_api_commands(dispatcher, web_calls, std::make_shared<const ApiRelay>(web.endpoint()));
  dispatcher.add("quick", CommandMode::Async, [](const CommandRequest&) { return CommandReply::value(true); });

  std::vector<std::future<void>> calls;
  for (int i = 0; i < 8; ++i) {
    // The promise is shared with the callback because it must outlive this turn of the loop.
    auto done = std::make_shared<std::promise<void>>();
    calls.push_back(done->get_future());
    CommandRequest req;
    req.name = kApiRequestCommand;
    req.args = Json{{"request", {{"method", "GET"}, {"path", "/api/v1/config"}}}};
    dispatcher.dispatch(std::move(req), [&answered, done](CommandReply) {
      // Counting comes before the promise is set, so once all the futures are ready the total of 8
      // is final.
      ++answered;
      done->set_value();
    });
  }
  std::promise<CommandReply> quick;
  CommandRequest req;
  req.name = "quick";
  dispatcher.dispatch(std::move(req), [&](CommandReply r) { quick.set_value(std::move(r)); });
  EXPECT_TRUE(quick.get_future().get().ok());
  EXPECT_EQ(answered.load(), 0);  // every web call was still waiting
  // The gate has to open before the futures are waited for. In the other order the handlers and
  // the test would wait for each other.
  release.set_value();
  for (auto& c : calls) c.get();
  EXPECT_EQ(answered.load(), 8);
}

TEST(ApiRelay, OneDeadlineCoversEveryRedirect) {
  NEEDS_LOOPBACK();
  LoopbackServer web;
  std::atomic<int> hops{0};
  // Each answer takes 700 ms and points back to the same path. Hops start at about 0, 700 and 1400
  // ms; a fourth would start at 2100 ms, after the 2-second deadline, hence at most three. Running
  // out of time is reported as Offline.
  web.server().Get("/api/v1/config", [&](const httplib::Request&, httplib::Response& res) {
    ++hops;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    res.status = 307;
    res.set_header("Location", "/api/v1/config");
  });
  // Each hop alone is well within the 2 s; together they are not.
  CommandError late = error_of(ApiRelay(web.endpoint(), 1 << 20, 2).send(get("/api/v1/config")));
  EXPECT_EQ(late.kind, CommandError::Kind::Offline);
  EXPECT_LE(hops.load(), 3);
}
