/*
 * Checks the relay that fetches font data from the service for the page, against a local HTTP
 * server. A request passes the path check and the entity tag check before anything is sent; the
 * answer then comes back as one binary frame, or as an error with a kind and a message. HTTP
 * statuses such as 304, 429 and 503 are frames too, while errors stand for refused input,
 * oversized bodies and lost connections. One test goes through the registered command, the others
 * call the relay or its helpers directly.
 */
#include "fonts/fonts.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "lib/dispatcher.hpp"
#include "loopback_server.hpp"
#include "plugins/calls.hpp"

using namespace quillora_lib;
using namespace quillora_lib::fonts;
using quillora_test::LoopbackServer;

namespace {

const std::string kFamily = "/api/v1/fonts/google/open-sans/";

struct Answer {
  Json head;
  std::string body;
};

// Splits a frame into its parts: four bytes of head length, lowest byte first, then the JSON head,
// then the body up to the end of the frame. The body has no length of its own.
Answer decode(const Bytes& frame) {
  EXPECT_GE(frame.size(), 4u);
  // The top byte is widened to unsigned before the shift; as an int, a value of 128 or more would
  // reach the sign bit.
  const std::uint32_t n = frame[0] | (frame[1] << 8) | (frame[2] << 16) | (std::uint32_t{frame[3]} << 24);
  EXPECT_LE(4 + n, frame.size());
  Answer a;
  a.head = Json::parse(frame.begin() + 4, frame.begin() + 4 + n);
  a.body.assign(frame.begin() + 4 + n, frame.end());
  return a;
}

// Gives an empty Answer after recording the failure, so a loop over several cases carries on with
// the next one.
Answer frame_of(const std::variant<Bytes, CommandError>& result) {
  if (auto* b = std::get_if<Bytes>(&result)) return decode(*b);
  ADD_FAILURE() << "expected a frame, got " << std::get<CommandError>(result).to_json().dump();
  return {};
}

Json error_of(const std::variant<Bytes, CommandError>& result) {
  if (auto* e = std::get_if<CommandError>(&result)) return e->to_json();
  ADD_FAILURE() << "expected a failure";
  return nullptr;
}

Json failure(const char* kind, const char* message) { return Json{{"kind", kind}, {"message", message}}; }

}  // namespace

TEST(FontPath, OnlyTheServicesOwnPathsPass) {
  const std::string hex40(40, 'a');
  // Builds a preview name with the given number of code points, so preview(3) is
  // "preview-41-41-41.ttf". 128 of them pass and 129 are refused.
  auto preview = [](int points) {
    std::string name = "preview-41";
    for (int i = 1; i < points; ++i) name += "-41";
    return name + ".ttf";
  };
  // The limits that still pass: weight 1000, code point 10ffff, and a family name of 81
  // characters.
  for (const std::string& ok : {std::string("/api/v1/fonts/google"), std::string("/api/v1/fonts/catalogue"),
                                "/api/v1/fonts/files/" + hex40, kFamily + "LICENSE", kFamily + "open-sans-400-normal.ttf",
                                kFamily + "open-sans-1000-italic.ttf", kFamily + "preview-41-42-1f600.ttf",
                                kFamily + preview(128), kFamily + "preview-10ffff.ttf",
                                "/api/v1/fonts/google/" + std::string(81, 'a') + "/LICENSE"})
    EXPECT_TRUE(font_path_allowed(ok)) << ok;
  // Cases that come close to a valid path: a weight that is no full hundred, a leading zero,
  // capitals, an 82-character family, a hash of 41 digits. Queries, percent escapes and full URLs
  // are refused as well, so the text must match as it stands.
  for (const std::string& refused :
       {kFamily + "open-sans-450-normal.ttf", kFamily + "open-sans-0400-normal.ttf", kFamily + "open-sans-400-bold.ttf",
        kFamily + "Open-sans-400-normal.ttf", kFamily + "open-sans-400-Normal.ttf", kFamily + "open-sans-400-normal.TTF",
        kFamily + "-x-400-normal.ttf", kFamily + "400-normal.ttf", kFamily + "preview-.ttf", kFamily + preview(129),
        kFamily + "preview-1f6000a.ttf", kFamily + "preview-41--42.ttf", kFamily + "../LICENSE", kFamily + "x/LICENSE",
        kFamily + "LICENSE/", std::string("/api/v1/fonts/google/"), std::string("/api/v1/fonts/google/-open/LICENSE"),
        "/api/v1/fonts/google/" + std::string(82, 'a') + "/LICENSE", std::string("/api/v1/fonts/google/Open-Sans/LICENSE"),
        "/api/v1/fonts/files/" + hex40.substr(1) + "A", "/api/v1/fonts/files/" + hex40 + "0",
        std::string("/api/v1/fonts/google?x=1"), std::string("/api/v1/fonts/catalogue/"),
        std::string("/api/v1/fonts/%67oogle"), std::string("https://elsewhere/api/v1/fonts/google"), std::string("")})
    EXPECT_FALSE(font_path_allowed(refused)) << refused;
  EXPECT_EQ(check_font_path("/api/v1/fonts")->to_json(), failure("forbidden", "not a font path"));
}

TEST(FontsRelay, RelaysStatusCachingHeadersAndBodyThroughTheCommand) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  // Filled in by the server's handler and read after the call has returned.
  std::string agent, match;
  service.server().Get("/api/v1/fonts/google", [&](const httplib::Request& req, httplib::Response& res) {
    agent = req.get_header_value("User-Agent");
    match = req.get_header_value("If-None-Match");
    // Set before the 304 branch, so both answers carry the tag, while Retry-After is left to the
    // full answer.
    res.set_header("ETag", "\"list-3\"");
    if (match == "\"list-3\"") {
      res.status = 304;
      return;
    }
    res.set_header("Retry-After", "+120");
    // The explicit length 4 keeps the zero byte, and 0xff is not valid UTF-8, so this body shows
    // that bytes pass through unchanged.
    res.set_content(std::string("[\0\xff]", 4), "application/json");
  });
  WorkerPool pool(2), web_calls(2);
  Dispatcher dispatcher(pool);
  register_fonts_commands(dispatcher, web_calls, std::make_shared<FontsRelay>(service.endpoint()));
  auto call = [&](Json args) {
    return quillora_test::answer_of(dispatcher, quillora_test::json_call(kFontsApiGetCommand, std::move(args)));
  };

  CommandReply first = call(Json{{"path", "/api/v1/fonts/google"}, {"ifNoneMatch", nullptr}});
  ASSERT_EQ(first.kind, CommandReply::Kind::Raw) << first.json.dump();
  Answer a = decode(first.bytes);
  // Comparing the dumped text also fixes the order of the keys. The leading plus of "+120" is
  // accepted and the value comes out as a number.
  EXPECT_EQ(a.head.dump(), R"({"status":200,"etag":"\"list-3\"","retryAfter":120})");
  EXPECT_EQ(a.body, std::string("[\0\xff]", 4));
  EXPECT_EQ(agent, "Quillora/0.1.0");
  // A null ifNoneMatch sends no such header, which the server reads as an empty value.
  EXPECT_EQ(match, "");

  Answer cached = decode(call(Json{{"path", "/api/v1/fonts/google"}, {"ifNoneMatch", "\"list-3\""}}).bytes);
  EXPECT_EQ(cached.head.dump(), R"({"status":304,"etag":"\"list-3\"","retryAfter":null})");
  EXPECT_EQ(cached.body, "");

  CommandReply refused = call(Json{{"path", "/api/v1/fonts/google/../catalogue"}});
  EXPECT_EQ(refused.json, failure("forbidden", "not a font path"));
  CommandReply no_path = call(Json::object());
  // A missing argument is answered with a plain JSON string, not with the kind and message object
  // of the relay's own errors.
  EXPECT_NE(no_path.json.get<std::string>().find("invalid args `path` for command `fonts_api_get`"), std::string::npos);
}

TEST(FontsRelay, EveryStatusIsAFrameAndHeadersAreCleaned) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  // The family part of the path selects which odd headers the server sends.
  service.server().Get(R"(/api/v1/fonts/google/([a-z-]+)/LICENSE)", [](const httplib::Request& req, httplib::Response& res) {
    const std::string which = req.matches[1];
    if (which == "date") {
      res.status = 429;
      // The date form of Retry-After is not turned into seconds; the head gets null.
      res.set_header("Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT");
    } else if (which == "huge") {
      res.status = 503;
      // This is 2 to the power of 64, one more than 64 bits can hold, so it becomes null instead
      // of wrapping to 0.
      res.set_header("Retry-After", "18446744073709551616");
      // An overlong tag from the server is cut to 200 characters, whereas one from the page is
      // refused.
      res.set_header("ETag", std::string(250, 'e'));
    } else if (which == "latin") {
      res.status = 404;
      res.set_header("ETag", "\"caf\xc3\xa9\"");
    } else if (which == "moved") {
      res.set_redirect("/api/v1/fonts/catalogue", 302);
    }
  });
  FontsRelay relay(service.endpoint());
  auto head = [&](const char* family) {
    return frame_of(relay.get(std::string("/api/v1/fonts/google/") + family + "/LICENSE", std::nullopt)).head.dump();
  };
  EXPECT_EQ(head("date"), R"({"status":429,"etag":null,"retryAfter":null})");
  EXPECT_EQ(head("huge"), R"({"status":503,"etag":")" + std::string(200, 'e') + R"(","retryAfter":null})");
  EXPECT_EQ(head("latin"), R"({"status":404,"etag":null,"retryAfter":null})");
  EXPECT_EQ(head("moved"), R"({"status":302,"etag":null,"retryAfter":null})");  // not followed
}

TEST(FontsRelay, EntityTagsFromThePageAreCheckedBeforeAnyRequest) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  std::atomic<int> hits{0};
  // Counts requests on every path, so a count of zero proves that the refused calls never reached
  // the network. It is atomic because the server runs on threads of its own.
  service.server().Get(".*", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  FontsRelay relay(service.endpoint());
  for (const std::string& tag : {std::string("\"a\"\r\nX-Injected: 1"), std::string("\"a\"\n"), std::string(201, 'x'),
                                 std::string("\"caf\xc3\xa9\""), std::string("a\0b", 3)})
    EXPECT_EQ(error_of(relay.get("/api/v1/fonts/catalogue", tag)), failure("invalid", "not an entity tag"));
  EXPECT_EQ(error_of(relay.get("/api/v1/fonts/other", std::nullopt))["kind"], "forbidden");
  EXPECT_EQ(hits.load(), 0);
  // The part up to the tab has 7 characters, and 7 + 193 = 200 is the longest tag accepted; a tab
  // inside is allowed.
  EXPECT_EQ(frame_of(relay.get("/api/v1/fonts/catalogue", "W/\"v1\"\t" + std::string(193, 'x'))).head["status"], 200);
  EXPECT_EQ(hits.load(), 1);
}

TEST(FontsRelay, BodiesAreCappedAt24MiBDeclaredOrStreamed) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  const std::string exact(kMaxFontBody, 'f');
  service.server().Get(R"(/api/v1/fonts/files/([0-9a-f]{40}))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string hash = req.matches[1];
    // The first digit of the hash selects the size, either just at the limit or one byte over it;
    // the second selects a declared length or a chunked stream.
    const std::size_t size = hash[0] == '0' ? kMaxFontBody : kMaxFontBody + 1;
    if (hash[1] == '0') {
      res.set_content(std::string(size, 'f'), "font/ttf");  // declared length
      return;
    }
    // The provider runs after this handler has returned and may be copied, so the count lives in
    // shared memory, not on the stack.
    auto sent = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider("font/ttf", [size, sent](std::size_t, httplib::DataSink& sink) {
      // Pieces of at most 1 MiB. The stream announces no total, so the relay has to count what
      // arrives to notice the extra byte.
      const std::size_t n = std::min<std::size_t>(1 << 20, size - *sent);
      std::string piece(n, 'f');
      *sent += n;
      // A failed write means the reader hung up, as it may once the limit is passed.
      if (!sink.write(piece.data(), piece.size())) return false;
      if (*sent == size) sink.done();
      return true;
    });
  });
  FontsRelay relay(service.endpoint());
  // One size digit, one kind digit and 38 letters make the 40 hex characters that the route
  // expects.
  auto path = [](char size, char how) { return "/api/v1/fonts/files/" + std::string(1, size) + how + std::string(38, 'a'); };
  for (char how : {'0', '1'}) {
    Answer fits = frame_of(relay.get(path('0', how), std::nullopt));
    EXPECT_EQ(fits.body.size(), kMaxFontBody) << how;
    EXPECT_EQ(error_of(relay.get(path('1', how), std::nullopt)), failure("invalid", "response body is too large")) << how;
  }
}

TEST(FontsRelay, NoAnswerIsOffline) {
  NEEDS_LOOPBACK();
  http::Endpoint gone;
  {
    LoopbackServer closed;
    // Only the address outlives the block; its server has ended by the time it is used.
    gone = closed.endpoint();
  }
  EXPECT_EQ(error_of(FontsRelay(gone).get("/api/v1/fonts/google", std::nullopt)),
            failure("offline", "could not reach the server"));

  LoopbackServer service;
  service.server().Get("/api/v1/fonts/catalogue", [](const httplib::Request&, httplib::Response&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  });
  service.server().Get("/api/v1/fonts/google", [](const httplib::Request&, httplib::Response& res) {
    // Declares more than it sends, then hangs up.
    res.set_content_provider(1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
      // Six of the 1000 announced bytes are sent, and returning false then breaks the connection.
      sink.write("[1,2,3", 6);
      return false;
    });
  });
  // The second argument shortens the wait, so the 2500 ms sleep above counts as a timeout.
  FontsRelay relay(service.endpoint(), 1);
  EXPECT_EQ(error_of(relay.get("/api/v1/fonts/catalogue", std::nullopt)), failure("offline", "the request timed out"));
  EXPECT_EQ(error_of(relay.get("/api/v1/fonts/google", std::nullopt)), failure("offline", "the download stopped"));
}

TEST(FontsRelay, FramesCarryTheHeadLengthLittleEndian) {
  // The head below is 41 characters long, so the frame has 45 bytes and starts with 41, 0, 0, 0.
  Bytes f = frame(204, std::nullopt, 7, "");
  const std::string head = R"({"status":204,"etag":null,"retryAfter":7})";
  ASSERT_EQ(f.size(), 4 + head.size());
  EXPECT_EQ(f[0], head.size());
  EXPECT_EQ(f[1] | f[2] | f[3], 0);
  EXPECT_EQ(std::string(f.begin() + 4, f.end()), head);
  // The largest 64-bit value is still accepted; the relay test above sends the one after it.
  EXPECT_EQ(retry_after_seconds("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "12s", "-1", " 1", "1.5"}) EXPECT_FALSE(retry_after_seconds(bad)) << bad;
}
