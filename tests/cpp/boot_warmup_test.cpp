#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "assets/boot_warmup.hpp"
#include "support/packed_bytes.hpp"

using namespace quillora_lib::assets;

namespace {

using packed_bytes::brotli;
using packed_bytes::text;

const std::string kPage =
    "<!doctype html><head><script type=\"module\" src=\"./assets/index-A.js\"></script>"
    "<link rel=\"modulepreload\" href=\"./assets/runtime-B.js\"><link rel=\"stylesheet\" href=\"./assets/index-C.css\">"
    "<link rel=\"icon\" href=\"./assets/../secret\"><script src=\"./assets/x.js?v=1\"></script></head>";

// The asset table of a small page, a warm-up started on it and the worker's
// tasks held back, so each test chooses when the worker runs.
using PackedFiles = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

PackedFiles packed_page() {
  return {{"/assets/index-A.js", brotli("boot script")},
          {"/assets/index-C.css", brotli("styles")},
          {"/assets/runtime-B.js", brotli("runtime")},
          {"/assets/later.js", brotli("later")},
          {"/index.html", brotli(kPage)}};
}

std::vector<AssetEntry> entries_of(const PackedFiles& files) {
  std::vector<AssetEntry> entries;
  for (const auto& [key, blob] : files) entries.push_back({key, blob.data(), blob.size()});
  return entries;
}

class BootWarmupStarted : public ::testing::Test {
 protected:
  BootWarmupStarted() {
    warm.start("/index.html", [this](std::function<void()> task) { queued.push_back(std::move(task)); });
  }

  void run_queued() {
    for (auto& task : queued) task();
  }

  // Built in this order: the table reads the entries, which point into the files.
  PackedFiles files = packed_page();
  std::vector<AssetEntry> entries = entries_of(files);
  std::vector<std::string_view> global;
  std::vector<PageHashes> pages;
  AssetTable table{entries, global, pages};
  BootWarmup warm{table};
  std::vector<std::function<void()>> queued;
};

}  // namespace

TEST(BootWarmup, NamesOnlyTheFilesThePageHeadAsksFor) {
  EXPECT_EQ(boot_files_of(kPage, "/index.html"),
            (std::vector<std::string>{"/assets/index-A.js", "/assets/runtime-B.js", "/assets/index-C.css"}));
  EXPECT_TRUE(boot_files_of("<p>src=\"./assets/unterminated", "/index.html").empty());
}

TEST_F(BootWarmupStarted, HandsEachWarmedFileOutOnceAndNothingElse) {
  // A request that comes while the worker is still unpacking waits for it.
  std::thread worker([this] { run_queued(); });
  EXPECT_EQ(text(warm.take("/index.html")), kPage);
  worker.join();
  EXPECT_EQ(text(warm.take("/assets/index-A.js")), "boot script");
  EXPECT_EQ(text(warm.take("/assets/index-C.css")), "styles");
  // Taken once: the next request is served the ordinary way.
  EXPECT_EQ(text(warm.take("/assets/index-A.js")), "<none>");
  // Never warmed: nothing, without waiting.
  EXPECT_EQ(text(warm.take("/assets/later.js")), "<none>");
  EXPECT_EQ(text(warm.take("/assets/missing.js")), "<none>");
}

TEST_F(BootWarmupStarted, AFileServedBeforeTheWarmUpReachedItIsNotHeldLater) {
  // The boot script is asked for before the worker has read the page's head: served the ordinary way.
  EXPECT_EQ(text(warm.take("/assets/index-A.js")), "<none>");
  run_queued();
  // Asked for again (a reload after the web process died): answered at once, not held.
  std::atomic<bool> done = false;
  std::thread again([&] {
    EXPECT_EQ(text(warm.take("/assets/index-A.js")), "<none>");
    done = true;
  });
  for (int i = 0; i < 200 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    ADD_FAILURE() << "a second request for a file served before the warm-up reached it is held";
    std::_Exit(1);
  }
  again.join();
  EXPECT_EQ(text(warm.take("/assets/runtime-B.js")), "runtime");
}

