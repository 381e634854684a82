/*
 * Checks how files and links given to the program reach the page. Command lines and desktop
 * requests are first reduced to existing files, or to links of the program's own scheme. Intake
 * then adds the files to the file scope and either holds them or emits them: they are held until
 * the page calls take(), emitted from then on, and held again once page_reloading() is called.
 * Links follow the same pattern through LaunchLinks, where current() plays the part of take().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "lifecycle_fixtures.hpp"
#include "open_files/deep_links.hpp"
#include "open_files/file_args.hpp"
#include "open_files/pending_open_files.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"

using namespace quillora_lib;
using namespace quillora_lib::open_files;
using lifecycle_test::RecordingScope;
using lifecycle_test::RecordingSink;
using lifecycle_test::TempDir;

// A scheme starts with a letter, has at least two characters and may contain digits, plus, minus
// and dots. The minimum of two keeps "C:/a" and "c:chart.qlc" as file names.
TEST(OpenFilesUrls, LooksLikeUrl) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"quillora:x", true},     {"QUILLORA://open?id=1", true}, {"ab:c", true},
      {"a+b-c.d:x", true},      {"c:chart.qlc", false},          {"C:\\charts\\a.qlc", false},
      {"C:/a:b", false},        {"1ab:x", false},                {"a b:x", false},
      {"chart.qlc", false},     {":x", false},                   {"/tmp/a:b", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(looks_like_url(text), expected) << text;
}

// The host must be empty, localhost in any case, or a drive letter, which becomes part of the
// path. Dot segments are resolved even when written as %2e, and query and fragment are cut off. A
// lone percent sign stays as it is, while an encoded zero byte makes the whole URL invalid.
TEST(OpenFilesUrls, FileUrlToPath) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"file:///tmp/my%20chart.qlc", "/tmp/my chart.qlc"},
      {"FILE:///tmp/a.qlc", "/tmp/a.qlc"},
      {"file://localhost/tmp/a.qlc", "/tmp/a.qlc"},
      {"file://LocalHost/tmp/a.qlc", "/tmp/a.qlc"},
      {"file:///tmp/x/../a.qlc", "/tmp/a.qlc"},
      {"file:///tmp/x/%2e%2E/./a.qlc", "/tmp/a.qlc"},
      {"file:///tmp/a.qlc?query#frag", "/tmp/a.qlc"},
      {"file:///tmp/caf%C3%A9.qlc", "/tmp/caf\xc3\xa9.qlc"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"file://", "/"},
      {"file:///tmp/sub/", "/tmp/sub/"},
      {"file:///tmp/sub/..", "/tmp/"},
      {"file:///tmp\\a.qlc", "/tmp/a.qlc"},
      {"file://C:/charts/a.qlc", "/C:/charts/a.qlc"},
      {"file://server/share/a.qlc", std::nullopt},
      {"file:/tmp/a.qlc", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"http:///tmp/a.qlc", std::nullopt},
      {"file:/", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(file_url_to_path(text), expected) << text;
}

// Repeated slashes, single dots and a trailing slash make no difference, but ".." is not resolved:
// "/a/c/../b" keeps its extra components and so differs from "/a/b".
TEST(OpenFilesUrls, PathsCompareByComponent) {
  EXPECT_TRUE(same_path("/a/b", "/a//b"));
  EXPECT_TRUE(same_path("/a/b", "/a/./b/"));
  EXPECT_FALSE(same_path("/a/b", "/a/c/../b"));
  EXPECT_FALSE(same_path("a/b", "/a/b"));
}

// A valid start that is cut short gets one mark for all its bytes, so E2 82 gives one. Bytes that
// cannot form a valid start are marked one by one, so F0 80 80 gives three.
TEST(OpenFilesUrls, InvalidUtf8BecomesReplacementCharacters) {
  const std::string r = "\xef\xbf\xbd";
  EXPECT_EQ(to_text_lossy("plain \xc3\xa9"), "plain \xc3\xa9");
  EXPECT_EQ(to_text_lossy("a\xff" "b"), "a" + r + "b");
  EXPECT_EQ(to_text_lossy("a\xe2\x82"), "a" + r);             // cut short: one mark
  EXPECT_EQ(to_text_lossy("\xf0\x80\x80"), r + r + r);        // overlong start
  EXPECT_EQ(to_text_lossy("\xed\xa0\x80"), r + r + r);        // surrogate
  EXPECT_EQ(to_text_lossy("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
}

class OpenFilesArguments : public ::testing::Test {
 protected:
  TempDir dir;
  std::string chart = dir.file("chart.qlc");
  std::string spaced = dir.file("my chart.qlc");
  std::string drive_like = dir.file("c:chart.qlc");
  // This file does exist, so when "ab:chart.qlc" yields nothing, that is because it reads as a URL
  // and not because the file is missing.
  std::string scheme_like = dir.file("ab:chart.qlc");
  // The comma operator creates the folder first and then yields its path as the value.
  std::string folder = (std::filesystem::create_directories(dir.path() + "/sub"), dir.path() + "/sub");

  // Runs the arguments as a second launch started in dir; the program name goes first because the
  // function skips it.
  std::vector<std::string> second(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/quillora"};
    argv.insert(argv.end(), args.begin(), args.end());
    return arguments_to_files(argv, dir.path());
  }
};

TEST_F(OpenFilesArguments, EachKindOfArgument) {
  using V = std::vector<std::string>;
  // Options, blank text, foreign hosts, links, folders and missing files all give nothing.
  // Surrounding white space is trimmed, including the non-breaking space written as C2 A0. A
  // relative name is joined to the folder as it stands, so "./sub/../" stays in the result.
  const std::vector<std::pair<std::string, V>> cases = {
      {"-v", {}},
      {"--open=" + chart, {}},
      {"", {}},
      {" \t ", {}},
      {"\xc2\xa0" + chart + " \n", {chart}},
      {"file://" + dir.path() + "/my%20chart.qlc", {spaced}},
      {"FILE://" + dir.path() + "/my%20chart.qlc", {spaced}},
      {"file://otherhost" + chart, {}},
      {"quillora:x", {}},
      {"QUILLORA://open/chart", {}},
      {"ab:chart.qlc", {}},
      {"c:chart.qlc", {drive_like}},
      {"chart.qlc", {chart}},
      {"./sub/../chart.qlc", {dir.path() + "/./sub/../chart.qlc"}},
      {folder, {}},
      {dir.path() + "/missing.qlc", {}},
  };
  for (const auto& [arg, expected] : cases) EXPECT_EQ(second({arg}), expected) << "argument: " << arg;
}

// Five spellings of the same chart leave one entry, in the spelling that came first, and the order
// of the arguments is kept.
TEST_F(OpenFilesArguments, DuplicatesOnOneCommandLineAreOfferedOnce) {
  auto files = second({chart, dir.path() + "//chart.qlc", "chart.qlc", dir.path() + "/./chart.qlc",
                       "file://" + chart, spaced});
  EXPECT_EQ(files, (std::vector<std::string>{chart, spaced}));
}

TEST_F(OpenFilesArguments, ProgramAloneGivesNothing) {
  EXPECT_TRUE(arguments_to_files({"quillora"}, dir.path()).empty());
  EXPECT_TRUE(arguments_to_files({}, dir.path()).empty());
}

TEST_F(OpenFilesArguments, LaunchResolvesRelativeNamesAgainstItsOwnFolder) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() + "/sub");
  dir.file("sub/inner.qlc");
  // Passing nullopt means the process's own current folder, which is why the test moves into sub
  // for this call and back afterwards.
  auto at_launch = arguments_to_files({"quillora", "inner.qlc", "chart.qlc"}, std::nullopt);
  std::filesystem::current_path(old);
  // chart.qlc is not in the launch's own folder; inner.qlc is, and comes back absolute.
  ASSERT_EQ(at_launch.size(), 1u);
  EXPECT_TRUE(same_path(at_launch[0], dir.path() + "/sub/inner.qlc"));
}

// An empty folder text is not the same as nullopt: it says that the launch's folder is unknown.
// inner.qlc does exist in the current folder here, so falling back to that folder would show up as
// an extra file.
TEST_F(OpenFilesArguments, ASecondLaunchWithoutItsFolderDropsRelativeNames) {
  dir.file("sub/inner.qlc");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() + "/sub");
  // Its folder unknown, or deleted since: nothing is taken from ours instead.
  auto unknown = arguments_to_files({"quillora", "inner.qlc", dir.path() + "/sub/inner.qlc"}, std::string());
  auto gone = arguments_to_files({"quillora", "inner.qlc"}, std::string(dir.path() + "/deleted"));
  std::filesystem::current_path(old);
  EXPECT_EQ(unknown, std::vector<std::string>{dir.path() + "/sub/inner.qlc"});  // absolute names still count
  EXPECT_TRUE(gone.empty());
}

// Unlike a command line, this route takes file URLs alone, so the bare path is dropped along with
// the link and the folder.
TEST_F(OpenFilesArguments, DesktopRequestKeepsOnlyExistingFileUrls) {
  auto files = urls_to_files({"file://" + chart, "quillora:open", chart, "file://" + folder,
                              "file://" + dir.path() + "/my%20chart.qlc", "file://" + chart});
  // No duplicate check on this route.
  EXPECT_EQ(files, (std::vector<std::string>{chart, spaced, chart}));
}

namespace {

struct Intake {
  PendingOpenFiles pending;
  RecordingSink sink;
  RecordingScope scope;
  int forwards = 0;
  // Declared last because it refers to the members above. The callback also keeps the address of
  // this object, so an Intake has to stay where it was built.
  IntakeContext ctx{pending, sink, &scope, [this] { ++forwards; }};
};

}  // namespace

TEST_F(OpenFilesArguments, HeldUntilTakenThenEmittedWithSource) {
  // Nothing has called take() yet, so both launches are held and no event goes out; the file scope
  // is extended right away all the same.
  Intake in;
  take_launch_arguments(in.ctx, {"quillora", chart});
  take_second_launch(in.ctx, {"quillora", "my chart.qlc"}, dir.path());
  EXPECT_TRUE(in.sink.events().empty());
  EXPECT_EQ(in.scope.files, (std::vector<std::string>{chart, spaced}));
  EXPECT_EQ(in.forwards, 1);  // only the second launch brings the window forward

  // The first take() hands over the held files and also marks the page as listening, so later
  // files are emitted.
  EXPECT_EQ(in.pending.take(), (std::vector<std::string>{chart, spaced}));
  EXPECT_TRUE(in.pending.take().empty());

  take_second_launch(in.ctx, {"quillora", "chart.qlc"}, dir.path());
  take_second_launch(in.ctx, {"quillora", "chart.qlc"}, dir.path());
  ASSERT_TRUE(take_desktop_open_request(in.ctx, {"file://" + dir.path() + "/my%20chart.qlc"}));
  auto events = in.sink.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "open-files");
  EXPECT_EQ(events[0].second.dump(), Json({{"paths", {chart}}, {"source", "second-instance"}}).dump());
  EXPECT_EQ(events[1].second, events[0].second);  // two separate launches: offered twice
  EXPECT_EQ(events[2].second.dump(), Json({{"paths", {spaced}}, {"source", "os-open"}}).dump());
  // One from the held second launch, two from the repeated launches and one from the desktop
  // request.
  EXPECT_EQ(in.forwards, 4);
}

TEST_F(OpenFilesArguments, WindowComesForwardForEverySecondLaunchButNotForAnEmptyDesktopRequest) {
  Intake in;
  take_second_launch(in.ctx, {"quillora"}, dir.path());
  EXPECT_EQ(in.forwards, 1);
  EXPECT_FALSE(take_desktop_open_request(in.ctx, {"quillora:open", "file://" + folder}));
  EXPECT_EQ(in.forwards, 1);
  // Marks the page as listening; otherwise the empty event list below could simply mean that
  // something was being held.
  in.pending.take();
  take_second_launch(in.ctx, {"quillora", "-x"}, dir.path());
  EXPECT_TRUE(in.sink.events().empty());  // nothing to send for an empty list
}

TEST(OpenFilesIntake, ReloadedPageGetsFilesThatArrivedWhileNoPageListened) {
  Intake in;
  EXPECT_TRUE(in.pending.take().empty());
  // Returns to holding, since an event sent now would find no page to receive it. The take() below
  // switches back to emitting.
  in.pending.page_reloading();
  intake(in.ctx, {"/charts/a.qlc"}, OpenSource::SecondInstance);
  EXPECT_TRUE(in.sink.events().empty());
  EXPECT_EQ(in.pending.take(), (std::vector<std::string>{"/charts/a.qlc"}));
  intake(in.ctx, {"/charts/b.qlc"}, OpenSource::SecondInstance);
  EXPECT_EQ(in.sink.events().size(), 1u);
}

TEST(OpenFilesIntake, FailuresAreLoggedAndNothingIsLostOrStopped) {
  Intake in;
  in.scope.fail = true;
  ::testing::internal::CaptureStderr();
  // A refused scope is logged, but the file is still passed on and is there at the next take().
  intake(in.ctx, {"/charts/a.qlc"}, OpenSource::Launch);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] could not add /charts/a.qlc to fs scope: scope refused\n");
  EXPECT_EQ(in.pending.take(), (std::vector<std::string>{"/charts/a.qlc"}));

  // A name that is not UTF-8 could not be handed back: skipped, and said so.
  ::testing::internal::CaptureStderr();
  intake(in.ctx, {"/charts/a\xff.qlc"}, OpenSource::SecondInstance);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] skipped a file whose name is not valid UTF-8: /charts/a\xef\xbf\xbd.qlc\n");
  EXPECT_TRUE(in.sink.events().empty());

  in.sink.fail(true);
  ::testing::internal::CaptureStderr();
  // Both steps fail here, and both are logged: the scope error does not keep the event from being
  // tried.
  intake(in.ctx, {"/charts/b.qlc"}, OpenSource::OsOpen);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[quillora] could not add /charts/b.qlc to fs scope: scope refused\n"
            "[quillora] failed to emit open-files: page is gone\n");
}

// Races several intakes against a single take() to show that the switch from holding to emitting
// neither loses nor repeats a file.
TEST(OpenFilesIntake, ConcurrentIntakesAreEachTakenOrEmittedExactlyOnceInOrder) {
  constexpr int kThreads = 6, kPerThread = 300;
  Intake in;
  // RecordingScope has no lock of its own, so it is left out while several threads call intake.
  in.ctx.scope = nullptr;
  std::vector<std::string> taken;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&in, t] {
      for (int i = 0; i < kPerThread; ++i)
        intake(in.ctx, {"/t" + std::to_string(t) + "/" + std::to_string(i)}, OpenSource::SecondInstance);
    });
  // Gives the threads a chance to start, so that take() may land in the middle of their work. The
  // checks hold wherever it lands.
  std::this_thread::yield();
  taken = in.pending.take();
  for (auto& th : threads) th.join();

  // Held files come first because they were handed in before the switch, and the emitted ones
  // follow in the order of their events.
  std::vector<std::string> seen = taken;
  for (const auto& [name, payload] : in.sink.events())
    for (const auto& p : payload["paths"]) seen.push_back(p.get<std::string>());
  // 6 threads with 300 files each make 1800; a lost or doubled file would change the count.
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
  // Each thread's files come out in the order it handed them over.
  std::map<std::string, int> next;
  for (const auto& path : seen) {
    auto slash = path.find('/', 1);
    std::string thread = path.substr(0, slash);
    // For "/t3/17" the second slash is at index 3, which gives the thread "/t3" and the number 17.
    // The counter for a new thread starts at 0 in the map, so any gap or swap within a thread
    // fails.
    EXPECT_EQ(std::stoi(path.substr(slash + 1)), next[thread]++) << path;
  }
}

// The scheme matches in any case and the link keeps its spelling, with outer spaces removed.
// "quillorax:y" has another scheme, and a bare "quillora" has no colon, so neither counts.
TEST(DeepLinks, OwnSchemeLinksInAnyCaseByEveryRoute) {
  const std::vector<std::string> argv = {"quillora", "quillora:open?x=1", " QUILLORA://share/abc ",
                                         "quillorax:y", "quillora", "https://x", "file:///tmp/a"};
  EXPECT_EQ(links_in_arguments(argv, "quillora"),
            (std::vector<std::string>{"quillora:open?x=1", "QUILLORA://share/abc"}));
  EXPECT_EQ(links_in_urls({"Quillora:a", "file:///tmp/a"}, "quillora"), std::vector<std::string>{"Quillora:a"});
  // Links are never files.
  EXPECT_TRUE(arguments_to_files(argv, "/").empty());

  LaunchLinks launch;
  EXPECT_FALSE(launch.current());
  launch.set({"quillora:a"});
  EXPECT_EQ(launch.current(), std::vector<std::string>{"quillora:a"});

  RecordingSink sink;
  deliver_links(sink, {});
  deliver_links(sink, {"quillora:b"});
  // The empty list sent no event, so the one recorded belongs to the second call.
  ASSERT_EQ(sink.events().size(), 1u);
  EXPECT_EQ(sink.events()[0].first, "deep-link");
  EXPECT_EQ(sink.events()[0].second, Json::array({"quillora:b"}));
}

TEST(DeepLinks, LinksBeforeThePageAsksAreHeldForItLikeFiles) {
  LaunchLinks links;
  links.set({"quillora:launch"});
  RecordingSink sink;
  links.hold_or_deliver(sink, {"quillora:early"});
  EXPECT_TRUE(sink.events().empty());
  // Reading current() also tells the holder that the page has asked, so the next link goes
  // straight to the sink.
  EXPECT_EQ(links.current(), (std::vector<std::string>{"quillora:launch", "quillora:early"}));
  links.hold_or_deliver(sink, {"quillora:later"});
  ASSERT_EQ(sink.events().size(), 1u);
  EXPECT_EQ(sink.events()[0].second, Json::array({"quillora:later"}));
  // While a reloaded page boots, links wait for it again.
  links.page_reloading();
  links.hold_or_deliver(sink, {"quillora:during-reload"});
  EXPECT_EQ(sink.events().size(), 1u);
  // The launch link is offered to the reloaded page again, but "early" is gone because the page
  // had already received it. "later" went out as an event and was never held.
  EXPECT_EQ(links.current(), (std::vector<std::string>{"quillora:launch", "quillora:during-reload"}));
}
