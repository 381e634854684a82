// The release check against stand-in update services on 127.0.0.1: which
// address is asked, how each endpoint's answer moves the check on or ends it,
// what counts as an update, and which platform entry is taken.
#include <gtest/gtest.h>

#include <thread>

#include "updater/fetch.hpp"
#include "updater/updater.hpp"
#include "updater/updater_fixture.hpp"

using namespace quillora_lib;
using namespace quillora_lib::updater;
using quillora_test::Asked;
using quillora_test::base_of;
using quillora_test::LoopbackServer;
using quillora_test::release_json;
using quillora_test::updater_state;

namespace {

// A failure to build is handed on as the result of the check, so callers see one kind of failure
// whichever step refused.
Result<std::optional<Update>> check_with(const UpdaterState& state) {
  auto built = UpdaterBuilder(state).build();
  if (failed(built)) return std::get<Error>(built);
  return std::get<Updater>(built).check();
}

// An unexpected success is recorded as a test failure and gives an empty text instead of throwing
// from std::get.
std::string failure_of(const Result<std::optional<Update>>& r) {
  if (auto* e = std::get_if<Error>(&r)) return e->text();
  ADD_FAILURE() << "expected a failure";
  return "";
}

// The update found, or a failure of the test.
std::optional<Update> found_of(const Result<std::optional<Update>>& r) {
  // A failed check and a check without an update both end as nullopt, but just the failed one
  // marks the test here. A caller that demands an update still has to test the returned value.
  if (auto* e = std::get_if<Error>(&r)) {
    ADD_FAILURE() << e->text();
    return std::nullopt;
  }
  return std::get<std::optional<Update>>(r);
}

// A service answering `body` with `status` on every path.
void answer_all(LoopbackServer& s, int status, std::string body, Asked* asked = nullptr) {
  // The handler runs after this function has returned, so it holds its own copy of the body.
  // `asked` stays a plain pointer and has to outlive the requests.
  s.server().Get(".*", [status, body, asked](const httplib::Request& req, httplib::Response& res) {
    if (asked) asked->add(req);
    res.status = status;
    if (!body.empty()) res.set_content(body, "application/json");
  });
}

}  // namespace

TEST(UpdaterCheck, FillsThePlaceholdersOfPathAndQuery) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  Asked asked;
  answer_all(service, 204, "", &asked);
  const std::string path = "/api/v1/updates/{{target}}/{{arch}}/{{current_version}}";
  // The second version carries build metadata. Its "+" must reach the service as %2B, since a
  // plain "+" is often read as a space.
  for (const char* version : {"1.0.2", "1.0.2+7"})
    EXPECT_FALSE(failed(check_with(*updater_state({base_of(service) + path}, version))));
  EXPECT_FALSE(failed(check_with(*updater_state({base_of(service) + "/u?v={{current_version}}&k={{bundle_type}}"}))));
  // An ASSERT, because the lines below index the recorded requests and would read past the end if
  // one were lacking.
  ASSERT_EQ(asked.count(), 3u);
  EXPECT_EQ(asked.targets[0], "/api/v1/updates/linux/x86_64/1.0.2");
  EXPECT_EQ(asked.targets[1], "/api/v1/updates/linux/x86_64/1.0.2%2B7");
  EXPECT_EQ(asked.targets[2], "/u?v=1.0.2&k=folder");
  // The check asks for JSON unless told otherwise, as the updater.
  EXPECT_EQ(asked.headers[0].find("Accept")->second, "application/json");
  EXPECT_EQ(asked.headers[0].find("User-Agent")->second, kUserAgent);
}

TEST(UpdaterCheck, EachEndpointsAnswerMovesOnOrEndsTheCheck) {
  NEEDS_LOOPBACK();
  LoopbackServer fails, none, missing, not_json, good;
  // Counts requests over the whole test, so the order of the checks below matters to the count at
  // the end.
  Asked good_asked;
  answer_all(fails, 500, "");
  answer_all(none, 204, "");
  answer_all(missing, 404, "");
  answer_all(not_json, 200, "<html>");
  answer_all(good, 200, release_json("1.0.3"), &good_asked);
  const std::string refused = quillora_test::refused_base();

  // 500 then 204: no update, no error.
  auto r = check_with(*updater_state({base_of(fails), base_of(none)}));
  // Has to stop the test on failure: std::get on the next line throws when the result holds an
  // Error.
  ASSERT_FALSE(failed(r));
  EXPECT_FALSE(std::get<std::optional<Update>>(r));
  // Unreachable then 404: the remembered connection error.
  std::string text = failure_of(check_with(*updater_state({refused, base_of(missing)})));
  EXPECT_NE(text.find("failed to connect: connection refused"), std::string::npos) << text;
  // A remembered error is dropped by a later release.
  EXPECT_TRUE(found_of(check_with(*updater_state({refused, base_of(good)}))));
  // Only 404s.
  EXPECT_EQ(failure_of(check_with(*updater_state({base_of(missing), base_of(missing)}))),
            "Could not fetch a valid release JSON from the remote");
  // A 2xx that is not JSON ends the check before the next endpoint is asked.
  auto bad = check_with(*updater_state({base_of(not_json), base_of(good)}));
  ASSERT_TRUE(failed(bad));
  EXPECT_EQ(std::get<Error>(bad).kind, ErrorKind::Json);
  EXPECT_EQ(good_asked.count(), 1u);  // only by the earlier check
}

TEST(UpdaterCheck, AnInvalidReleaseIsSkippedAndReportedWhenNothingFollows) {
  NEEDS_LOOPBACK();
  LoopbackServer unsigned_release, both_names, good;
  answer_all(unsigned_release, 200, R"({"version":"1.0.3","url":"https://d.example/a"})");
  // Carries both "version" and "name", which are read as the same field; hence the text about a
  // duplicate `version` below.
  answer_all(both_names, 200, R"({"version":"1.0.3","name":"1.0.3","url":"https://d.example/a","signature":"s"})");
  answer_all(good, 200, release_json("1.0.3"));
  EXPECT_EQ(failure_of(check_with(*updater_state({base_of(unsigned_release)}))),
            "the `signature` field was not set on the updater response");
  EXPECT_EQ(failure_of(check_with(*updater_state({base_of(both_names)}))), "duplicate field `version`");
  // A JSON document that is not a valid release lets the check go on to the next endpoint, unlike
  // the body that is not JSON in the test above, which ends it.
  EXPECT_TRUE(found_of(check_with(*updater_state({base_of(both_names), base_of(good)}))));
}

TEST(UpdaterCheck, AReleaseIsAnUpdateOnlyWhenItsVersionIsGreater) {
  NEEDS_LOOPBACK();
  struct Case {
    const char* current;
    const char* release;
    const char* offered;  // null: no update
  } cases[] = {
      {"1.0.2", "v1.0.3", "1.0.3"},
      {"1.0.2", "1.0.2", nullptr},
      {"1.0.2", "1.0.2+1", "1.0.2+1"},
      {"1.0.3", "1.0.3-beta.1", nullptr},
      {"1.0.2", "1.0.1", nullptr},
  };
  // A leading "v" is dropped from the offered version. Build metadata counts in the comparison, so
  // 1.0.2+1 is greater than 1.0.2, although semantic versioning gives the two equal precedence. A
  // pre-release sorts below its release, so 1.0.3-beta.1 is no update for 1.0.3.
  for (const auto& c : cases) {
    LoopbackServer service;
    answer_all(service, 200, release_json(c.release, R"(,"pub_date":"2026-01-02T03:04:05Z")"));
    auto update = found_of(check_with(*updater_state({base_of(service)}, c.current)));
    EXPECT_EQ(update.has_value(), c.offered != nullptr) << c.release << " against " << c.current;
    // Both are tested so that a mismatch reported on the line above does not lead to reading an
    // empty optional or a null text.
    if (update && c.offered) {
      EXPECT_EQ(update->version, c.offered);
      EXPECT_EQ(update->current_version, c.current);
      EXPECT_EQ(update->target, "linux");
      EXPECT_EQ(update->extract_path, "/opt/quillora");
    }
  }
}

TEST(UpdaterCheck, TakesThePlatformEntryByItsKeysEvenWhenNothingIsNew) {
  NEEDS_LOOPBACK();
  // Makes a document with a single platform entry. The address and the signature both contain the
  // key, so a found update shows which entry it was taken from.
  auto document = [](const char* version, const char* key) {
    return std::string(R"({"version":")") + version + R"(","platforms":{")" + key +
           R"(":{"url":"https://d.example/)" + key + R"(.tar.gz","signature":"sig-)" + key + R"("}}})";
  };
  LoopbackServer plain, exact, other, older_other;
  answer_all(plain, 200, document("1.0.3", "linux-x86_64"));
  answer_all(exact, 200, document("1.0.3", "linux-x86_64-folder"));
  answer_all(other, 200, document("1.0.3", "linux-aarch64"));
  answer_all(older_other, 200, document("1.0.1", "linux-aarch64"));

  // The keys are tried as "linux-x86_64-folder", then "linux-x86_64". This document has just the
  // second, so the lookup falls back to it.
  auto by_second = found_of(check_with(*updater_state({base_of(plain)})));
  ASSERT_TRUE(by_second);
  EXPECT_EQ(by_second->download_url.text, "https://d.example/linux-x86_64.tar.gz");
  EXPECT_EQ(by_second->signature, "sig-linux-x86_64");
  auto by_first = found_of(check_with(*updater_state({base_of(exact)})));
  ASSERT_TRUE(by_first);
  EXPECT_EQ(by_first->signature, "sig-linux-x86_64-folder");

  const std::string none =
      "None of the fallback platforms `[\"linux-x86_64-folder\", \"linux-x86_64\"]` were found in the response "
      "`platforms` object";
  EXPECT_EQ(failure_of(check_with(*updater_state({base_of(other)}))), none);
  // Version 1.0.1 is older than the running 1.0.2, yet the answer is the missing platform and not
  // "no update": the entry is looked up before the versions can settle the matter.
  EXPECT_EQ(failure_of(check_with(*updater_state({base_of(older_other)}))), none);

  // A target override is the only key, and the {{target}} value.
  auto state = updater_state({base_of(other) + "/{{target}}"});
  UpdaterBuilder builder(*state);
  builder.target("linux-aarch64");
  auto update = found_of(std::get<Updater>(builder.build()).check());
  ASSERT_TRUE(update);
  EXPECT_EQ(update->target, "linux-aarch64");
  // A new builder on the same state, so the target set on the first one does not carry over. With
  // an override there is no fallback list, and the failure names the one platform asked for.
  UpdaterBuilder missing(*state);
  missing.target("linux-riscv64");
  EXPECT_EQ(failure_of(std::get<Updater>(missing.build()).check()),
            "the platform `linux-riscv64` was not found in the response `platforms` object");
}

TEST(UpdaterCheck, RedirectsAreFollowedWithinLimitsAndOnlyWhereAllowed) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  // Each hop redirects to the number below it until 0 answers the release. So /hop/10 takes ten
  // redirects and is followed, while /hop/11 takes eleven and is refused: the limit is ten.
  service.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::stoi(req.matches[1]);
    if (n == 0) return res.set_content(release_json("1.0.3"), "application/json");
    res.set_redirect("/hop/" + std::to_string(n - 1));
  });
  EXPECT_TRUE(found_of(check_with(*updater_state({base_of(service) + "/hop/10"}))));
  std::string text = failure_of(check_with(*updater_state({base_of(service) + "/hop/11"})));
  EXPECT_NE(text.find("too many redirects"), std::string::npos) << text;

  auto url = [](const char* text) { return std::get<Url>(parse_url(text)); };
  // An https target is allowed from http or https and on another host. The plain http targets
  // below are refused, even from an http page or when they lead from https to the loopback
  // address, and so is a file address.
  EXPECT_TRUE(redirect_allowed(url("https://a.example/"), url("https://b.example/x")));
  EXPECT_TRUE(redirect_allowed(url("http://a.example/"), url("https://a.example/")));
  EXPECT_FALSE(redirect_allowed(url("https://a.example/"), url("http://a.example/")));
  EXPECT_FALSE(redirect_allowed(url("http://a.example/"), url("http://a.example/x")));
  EXPECT_FALSE(redirect_allowed(url("https://a.example/"), url("http://127.0.0.1:9/")));
  EXPECT_FALSE(redirect_allowed(url("https://a.example/"), url("file:///etc/passwd")));
}

TEST(UpdaterCheck, ADocumentPastTheLimitIsRefusedUnread) {
  NEEDS_LOOPBACK();
  LoopbackServer service;
  // The notes alone are as long as the limit, so the rest of the document takes the whole past it.
  // The raw string opens the quotes of the notes and the last piece closes them.
  answer_all(service, 200, release_json("1.0.3", R"(,"notes":")" + std::string(kMaxReleaseDocument, 'x') + "\""));
  auto r = check_with(*updater_state({base_of(service)}));
  ASSERT_TRUE(failed(r));
  // The kind tells that the client stopped the transfer; a document that had been read and failed
  // to parse would give the Json kind.
  EXPECT_EQ(std::get<Error>(r).kind, ErrorKind::HttpClient);
}
