// What the update component reads: its configuration section, versions,
// release dates and release documents, and the error texts they give.
#include <gtest/gtest.h>

#include "updater/config.hpp"
#include "updater/release.hpp"
#include "updater/updater.hpp"

using namespace quillora_lib;
using namespace quillora_lib::updater;

namespace {

// Feeds small literal inputs to the updater's readers and compares the outcome with expected
// values or error texts, without a server or an install on disk. A JSON section goes through
// read_config to a Config, or through make_updater_state and UpdaterBuilder to an updater; a
// release document goes through read_release to a RemoteRelease, which then picks the download URL
// for a platform key. These steps return a variant holding the value or an Error, and failed()
// tells them apart. std::get throws on the wrong alternative, which fails the test. The larger
// tests are tables whose rows run through one loop.
std::string failure_text(const Json& section) {
  auto r = read_config(section);
  return failed(r) ? std::get<Error>(r).text() : "";
}

// The parse result is dereferenced unchecked, so the text has to be a complete, valid semantic
// version.
Version v(const char* text) { return *config::parse_semver(text); }

}  // namespace

TEST(UpdaterConfig, ReadsKeysAliasesAndTypesAsWritten) {
  const std::string insecure = "The configured updater endpoint must use a secure protocol like `https`.";
  // Camel-case and hyphenated spellings are the same field, so giving both is a duplicate even
  // when the values agree. Unknown keys are ignored, but variant names are case-sensitive:
  // "Passive" is refused where "passive" is known. One plain http endpoint spoils a list that also
  // has an https one, unless the insecure flag is set.
  struct Case {
    const char* section;
    std::string failure;  // empty: accepted
  } cases[] = {
      {R"({"pubkey":"K"})", ""},
      {R"({"pubkey":"K","endpoints":["https://u.example/{{target}}"],"somethingElse":[1]})", ""},
      {R"({})", "missing field `pubkey`"},
      {R"({"pubkey":5})", "invalid type: integer `5`, expected a string"},
      {R"({"pubkey":"K","endpoints":["http://u.example/"]})", insecure},
      {R"({"pubkey":"K","endpoints":["https://u.example/","http://u.example/"]})", insecure},
      {R"({"pubkey":"K","endpoints":["http://u.example/"],"dangerousInsecureTransportProtocol":true})", ""},
      {R"({"pubkey":"K","endpoints":["http://u.example/"],"dangerous-insecure-transport-protocol":true})", ""},
      {R"({"pubkey":"K","dangerousInsecureTransportProtocol":true,"dangerous-insecure-transport-protocol":true})",
       "duplicate field `dangerousInsecureTransportProtocol`"},
      {R"({"pubkey":"K","dangerousAcceptInvalidCerts":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"pubkey":"K","endpoints":["not a url"]})", "relative URL without a base"},
      {R"({"pubkey":"K","endpoints":"https://u.example/"})",
       "invalid type: string \"https://u.example/\", expected a sequence"},
      {R"({"pubkey":"K","windows":{"installMode":"Passive"}})",
       "unknown variant `Passive`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey":"K","windows":{"installMode":"quiet","install-mode":"quiet"}})", "duplicate field `installMode`"},
      {R"({"pubkey":"K","windows":{"installer-args":["/S"]}})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_text(Json::parse(c.section)), c.failure) << c.section;

  // No install mode is given here, so Passive is the default, and the hyphenated installer-args
  // has to reach the same field as its camel-case form.
  auto read = std::get<Config>(read_config(Json::parse(R"({"pubkey":"K","windows":{"installer-args":["/S"]}})")));
  ASSERT_TRUE(read.windows);
  EXPECT_EQ(read.windows->install_mode, InstallMode::Passive);
  EXPECT_EQ(read.windows->installer_args, std::vector<std::string>{"/S"});
  EXPECT_FALSE(read.dangerous_accept_invalid_certs || read.dangerous_insecure_transport_protocol);
}

TEST(UpdaterConfig, TheCompiledSectionIsOneHttpsEndpointAndTheBuildsKey) {
  config::AppConfig app = config::build_app_config({"1.0.2", "maker.example", "updates.example", "KEY", ""});
  // The compiled-in section goes through the same reader as a written one, so it has to meet the
  // same rules, https included.
  auto read = read_config(compiled_section(app));
  ASSERT_FALSE(failed(read)) << std::get<Error>(read).text();
  const Config& c = std::get<Config>(read);
  ASSERT_EQ(c.endpoints.size(), 1u);
  EXPECT_EQ(c.endpoints[0].scheme, "https");
  EXPECT_EQ(c.endpoints[0].host, "updates.example");
  EXPECT_EQ(c.pubkey, "KEY");
  EXPECT_FALSE(c.dangerous_insecure_transport_protocol || c.dangerous_accept_invalid_certs ||
               c.dangerous_accept_invalid_hostnames);
  // A bad section stops start-up with the application's build failure.
  EXPECT_EQ(initialisation_failure_text(error(ErrorKind::InsecureEndpoint)).rfind("error while building the Quillora app", 0), 0u);
}

TEST(UpdaterBuild, NeedsEndpointsAndAnInstallTarget) {
  // A section without endpoints is accepted when the state is made; the lack of them is reported
  // at build time.
  Json section{{"pubkey", "K"}};
  auto no_endpoints = std::get<std::shared_ptr<UpdaterState>>(make_updater_state(section, v("1.0.2"), "/opt/q/q"));
  auto built = UpdaterBuilder(*no_endpoints).build();
  ASSERT_TRUE(failed(built));
  EXPECT_EQ(std::get<Error>(built).text(), "Updater does not have any endpoints set.");

  section["endpoints"] = {"https://u.example/"};
  // A bare program name has no folder to derive the install target from, so the build fails
  // although the endpoints are fine. The unknown path below fails too, but as an Io error.
  auto relative = std::get<std::shared_ptr<UpdaterState>>(make_updater_state(section, v("1.0.2"), "quillora"));
  EXPECT_EQ(std::get<Error>(UpdaterBuilder(*relative).build()).text(),
            "Failed to determine updater package extract path.");
  auto unknown = std::get<std::shared_ptr<UpdaterState>>(make_updater_state(section, v("1.0.2"), std::nullopt));
  EXPECT_EQ(std::get<Error>(UpdaterBuilder(*unknown).build()).kind, ErrorKind::Io);

  // A bin folder is stepped over, so /opt/quillora/bin/quillora and /opt/quillora/quillora give
  // the same result. A program directly under / gives none, as the install folder would be the
  // file system root.
  EXPECT_EQ(install_folder_of("/opt/quillora/bin/quillora"), "/opt/quillora");
  EXPECT_EQ(install_folder_of("/opt/quillora/quillora"), "/opt/quillora");
  EXPECT_EQ(install_folder_of("/quillora"), std::nullopt);
}

TEST(UpdaterVersions, PrecedenceThenBuildMetadata) {
  // Numeric identifiers compare as numbers, so beta.2 is below beta.11 and +9 below +10; a number
  // is below a word, and a longer list is above its own prefix. Semantic versioning leaves build
  // metadata out of precedence, but here it breaks ties. It does so only after precedence:
  // 1.0.2+zz stays below 1.0.3-rc.1.
  struct Case {
    const char* lower;
    const char* higher;
  } cases[] = {
      {"1.0.2", "1.0.3"},         {"1.0.9", "1.0.10"},         {"1.0.3-beta.1", "1.0.3"},
      {"1.0.3-alpha", "1.0.3-alpha.1"}, {"1.0.3-alpha.1", "1.0.3-alpha.beta"}, {"1.0.3-beta.2", "1.0.3-beta.11"},
      {"1.0.2", "1.0.2+1"},       {"1.0.2+1", "1.0.2+2"},      {"1.0.2+9", "1.0.2+10"},
      {"1.0.2+9", "1.0.2+a"},     {"1.0.2+a", "1.0.2+a.1"},    {"1.0.2+zz", "1.0.3-rc.1"},
  };
  for (const auto& c : cases) {
    EXPECT_LT(compare_versions(v(c.lower), v(c.higher)), 0) << c.lower << " < " << c.higher;
    // Checking the swapped pair as well catches a comparison that is right in one direction alone.
    EXPECT_GT(compare_versions(v(c.higher), v(c.lower)), 0) << c.higher << " > " << c.lower;
  }
  EXPECT_EQ(compare_versions(v("1.0.2+b.1"), v("1.0.2+b.1")), 0);
  EXPECT_EQ(version_text(v("1.0.2-rc.1+7")), "1.0.2-rc.1+7");
}

TEST(UpdaterDates, Rfc3339WithAnOffsetReadAndWrittenBack) {
  // The written form is normalised: T and Z in upper case, trailing zeros of the fraction dropped
  // (.250 becomes .25), and -00:00 written as Z. An offset such as +01:30 is kept and not
  // converted to UTC. Refused rows lack a time or an offset, name a day, month or hour that does
  // not exist (2025 is no leap year), or carry trailing text.
  struct Case {
    const char* text;
    const char* written;  // null: refused
  } cases[] = {
      {"2026-01-02T03:04:05Z", "2026-01-02T03:04:05Z"},
      {"2026-01-02t03:04:05z", "2026-01-02T03:04:05Z"},
      {"2026-01-02T03:04:05.250+01:30", "2026-01-02T03:04:05.25+01:30"},
      {"2026-01-02T03:04:05-00:00", "2026-01-02T03:04:05Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      {"2026-01-02", nullptr},
      {"2026-01-02T03:04:05", nullptr},
      {"2025-02-29T00:00:00Z", nullptr},
      {"2026-13-02T03:04:05Z", nullptr},
      {"2026-01-02T24:00:00Z", nullptr},
      {"2026-01-02T03:04:05Z trailing", nullptr},
  };
  for (const auto& c : cases) {
    std::string why;
    auto t = parse_rfc3339(c.text, &why);
    // A refusal must also fill in the reason, since callers build their error text from it.
    if (!c.written) {
      EXPECT_FALSE(t) << c.text;
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    // ASSERT and not EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(t) << c.text << ": " << why;
    EXPECT_EQ(format_rfc3339(*t), std::string(c.written));
  }
}

TEST(UpdaterRelease, ReadsBothFormsAndRefusesWithTheReadersText) {
  // The name key is an alias of version, so having both is a duplicate. With url and signature
  // both absent, the url is the one reported. A top-level url is checked even when platforms is
  // present.
  struct Case {
    const char* document;
    const char* failure;  // null: read
  } cases[] = {
      {R"({"version":"v1.0.3","url":"https://d.example/a","signature":"s"})", nullptr},
      {R"({"name":"1.0.3","url":"https://d.example/a","signature":"s"})", nullptr},
      {R"({"name":"1.0.3","version":"1.0.3","url":"https://d.example/a","signature":"s"})",
       "duplicate field `version`"},
      {R"({"url":"https://d.example/a","signature":"s"})", "missing field `version`"},
      {R"({"version":3,"url":"https://d.example/a","signature":"s"})", "invalid type: integer `3`, expected a string"},
      {R"({"version":"1.0","url":"https://d.example/a","signature":"s"})", ""},
      {R"({"version":"1.0.3","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.3","url":"https://d.example/a"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.3"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.3","pub_date":"2026-01-02","url":"https://d.example/a","signature":"s"})",
       "invalid value for `pub_date`: "},
      {R"({"version":"1.0.3","platforms":{"linux-x86_64":{"url":"https://d.example/a","signature":"s"}}})", nullptr},
      {R"({"version":"1.0.3","url":"no url","platforms":{}})", "relative URL without a base"},
      {R"({"version":"1.0.3","platforms":{"linux-x86_64":{"url":"https://d.example/a"}}})",
       "missing field `signature`"},
  };
  for (const auto& c : cases) {
    auto r = read_release(Json::parse(c.document));
    if (!c.failure) {
      EXPECT_FALSE(failed(r)) << c.document << ": " << std::get<Error>(r).text();
      continue;
    }
    ASSERT_TRUE(failed(r)) << c.document;
    EXPECT_EQ(std::get<Error>(r).kind, ErrorKind::Json);
    // Only the start is compared, so a row may leave out the detail that follows, as the pub_date
    // row does after its colon.
    EXPECT_EQ(std::get<Error>(r).text().rfind(c.failure, 0), 0u) << std::get<Error>(r).text();
  }
  // Rows are picked by position here (0) and below (10, the first with platforms), so inserting or
  // moving rows above them changes what these checks read.
  auto named = std::get<RemoteRelease>(read_release(Json::parse(cases[0].document)));
  EXPECT_EQ(version_text(named.version), "1.0.3");
  // A document with a single url answers with it whatever platform key is asked for.
  EXPECT_EQ(std::get<Url>(named.download_url("any-key")).text, "https://d.example/a");

  auto fixed = std::get<RemoteRelease>(read_release(Json::parse(cases[10].document)));
  // The lookup is exact: the document has linux-x86_64, and asking for linux-x86_64-folder does
  // not fall back to it. The error names the key that was asked for.
  EXPECT_EQ(std::get<Error>(fixed.download_url("linux-x86_64-folder")).text(),
            "the platform `linux-x86_64-folder` was not found in the response `platforms` object");
}

TEST(UpdaterErrors, TextsOfTheKindsWithoutOwnText) {
  // The platform keys are printed in the order given, quoted like a JSON list.
  EXPECT_EQ((Error{ErrorKind::FallbackPlatformsMissing, {}, {"linux-x86_64-folder", "linux-x86_64"}}).text(),
            "None of the fallback platforms `[\"linux-x86_64-folder\", \"linux-x86_64\"]` were found in the response "
            "`platforms` object");
  EXPECT_EQ(error(ErrorKind::DownloadFailed, "Download request failed with status: 404 Not Found").text(),
            "`Download request failed with status: 404 Not Found`");
  EXPECT_EQ(error(ErrorKind::SignatureNotText, "abc").text().rfind(
                "The signature abc could not be decoded, please check if it is a valid base64 string. ", 0),
            0u);
  EXPECT_EQ(error(ErrorKind::DateFormat).text(), "Failed to format date");
  // The detail of a Shell error is passed on unchanged, whereas DownloadFailed above wraps its
  // detail in backquotes.
  EXPECT_EQ(error(ErrorKind::Shell, "The resource id 7 is invalid.").text(), "The resource id 7 is invalid.");
}

TEST(UpdaterHeaders, NamesAndValuesHttpAllows) {
  EXPECT_EQ(check_header("x-ql-update-channel", "beta"), std::nullopt);
  EXPECT_EQ(check_header("X-Empty", ""), std::nullopt);
  EXPECT_EQ(check_header("x ql", "beta")->text(), "invalid HTTP header name");
  EXPECT_EQ(check_header("", "beta")->text(), "invalid HTTP header name");
  EXPECT_EQ(check_header("x:y", "beta")->text(), "invalid HTTP header name");
  // A line break inside a value would end the header and begin another one, here "Evil: 1".
  EXPECT_EQ(check_header("x-ql", "be\r\nEvil: 1")->text(), "failed to parse header value");
  // The explicit length 3 keeps the NUL in the string; built from the literal alone it would stop
  // at "a" and be accepted.
  EXPECT_EQ(check_header("x-ql", std::string("a\0b", 3))->text(), "failed to parse header value");

  HeaderMap map;
  map.insert("X-QL-Update-Channel", "stable");
  // Header names match without regard to case, so this insert replaces the first value and the map
  // keeps one entry.
  map.insert("x-ql-update-channel", "beta");
  ASSERT_EQ(map.entries().size(), 1u);
  EXPECT_EQ(map.entries()[0].second, "beta");
  EXPECT_TRUE(map.contains("X-ql-UPDATE-channel"));
}
