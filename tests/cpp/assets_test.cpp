/*
 * Checks the asset table, the Brotli decoder beneath it, the content types and the content
 * security policy against small inputs built in memory. Fixture compresses the given files, keeps
 * the blobs and points the table entries into them, so lookups through `get` and `serve` unpack
 * real streams. Each `table()` call builds a new table from the current vectors, which lets a test
 * change `entries` and look again. The policy tests compare the text that comes out of
 * `prepare_page` and `to_header`.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "assets/csp.hpp"
#include "support/packed_bytes.hpp"

using namespace quillora_lib::assets;

namespace {

using packed_bytes::brotli;
using packed_bytes::text;

// A small table: keys must be sorted, as the packer writes them.
struct Fixture {
  // Owns the compressed bytes. The entries made by the constructor hold raw pointers into these
  // buffers, so the fixture has to outlive the tables built from it.
  std::vector<std::vector<std::uint8_t>> blobs;
  std::vector<AssetEntry> entries;
  std::vector<std::string_view> global{"'sha256-AAA'"};
  // Stays empty, so the page record for /index.html exists but adds no hashes of its own.
  std::vector<std::string_view> index_hashes{};
  std::vector<PageHashes> pages;

  // The keys are kept as views, so their text must outlive the fixture; the tests pass string
  // literals. Nothing is sorted here, so the caller has to list the files in key order.
  explicit Fixture(std::vector<std::pair<std::string_view, std::string>> files) {
    blobs.reserve(files.size());
    for (auto& [key, content] : files) {
      blobs.push_back(brotli(content));
      entries.push_back({key, blobs.back().data(), blobs.back().size()});
    }
    pages.push_back({"/index.html", index_hashes});
  }
  AssetTable table() const { return AssetTable(entries, global, pages); }
};

}  // namespace

TEST(AssetTable, ServesInFallbackOrder) {
  // /notes and /notes.html both exist, so the exact key has to win. The body "never" belongs to a
  // decoy that would turn up if ".html" were added to a path already completed to
  // /docs/index.html.
  Fixture f({{"/about.html", "about page"},
             {"/assets/app.js", "js"},
             {"/docs/index.html", "docs index"},
             {"/docs/index.html.html", "never"},
             {"/index.html", "root page"},
             {"/notes", "plain notes"},
             {"/notes.html", "notes page"}});
  AssetTable t = f.table();
  struct Case {
    const char* request;
    const char* key;
    const char* body;
  } cases[] = {
      {"/assets/app.js", "/assets/app.js", "js"},
      {"/notes", "/notes", "plain notes"},          // the path itself comes first
      {"/about", "/about.html", "about page"},      // then path + ".html"
      {"/docs", "/docs/index.html", "docs index"},  // then path + "/index.html"
      {"/docs/", "/docs/index.html", "docs index"},
      {"/", "/index.html", "root page"},
      {"/assets/missing-1234.js", "/index.html", "root page"},  // finally index.html
      {"/%2e%2e/etc/passwd", "/index.html", "root page"},
  };
  for (const auto& c : cases) {
    auto served = t.serve(c.request);
    // Ends the test when nothing is served, because the next lines dereference the result.
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
    EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), c.body) << c.request;
  }
}

TEST(AssetTable, DamagedStreamCountsAsAbsent) {
  Fixture f({{"/assets/broken.js", "x"}, {"/assets/good.js", std::string(20000, 'g')}, {"/index.html", "root"}});
  // Damage the first entry: cut its stream short, then flip its bytes.
  f.entries[0].size = 1;
  EXPECT_EQ(text(f.table().get("/assets/broken.js")), "<none>");
  EXPECT_EQ(f.table().serve("/assets/broken.js")->key, "/index.html");
  std::vector<std::uint8_t> garbage(64, 0xFF);
  // The entry now points at a local vector, which must stay alive while tables are built from it.
  f.entries[0] = {"/assets/broken.js", garbage.data(), garbage.size()};
  EXPECT_EQ(f.table().serve("/assets/broken.js")->key, "/index.html");
  // The other entries are unaffected.
  EXPECT_EQ(text(f.table().get("/assets/good.js")), std::string(20000, 'g'));
}

// The decoder must use up its input exactly. One extra zero byte makes the result absent, and
// taking it away brings "hello" back.
TEST(AssetTable, TrailingBytesAfterTheStreamAreDamage) {
  auto blob = brotli("hello");
  blob.push_back(0);
  EXPECT_FALSE(brotli_decompress(blob.data(), blob.size()));
  blob.pop_back();
  EXPECT_EQ(text(brotli_decompress(blob.data(), blob.size())), "hello");
}

TEST(AssetTable, DecompressesEntriesLargerThanTheChunks) {
  // Poorly compressible, so the stream itself spans many input chunks.
  std::string big;
  // The fixed seed gives the same bytes on each run. Unsigned arithmetic wraps modulo 2^32, and
  // the top byte is used because the low bits of such a generator repeat quickly.
  std::uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    x = x * 1103515245u + 12345u;
    big += static_cast<char>(x >> 24);
  }
  auto blob = brotli(big);
  // Guards the test's own premise: a stream of 12288 bytes or less would not cross enough chunks
  // to prove anything.
  ASSERT_GT(blob.size(), 3 * 4096u);
  auto out = brotli_decompress(blob.data(), blob.size());
  ASSERT_TRUE(out);
  // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes.
  EXPECT_TRUE(std::string(out->begin(), out->end()) == big);
}

// One page has a record without hashes and the other has no record; both fall back to the global
// hash alone.
TEST(AssetTable, HashesForAPage) {
  Fixture f({{std::string_view("/index.html"), std::string("x")}});
  EXPECT_EQ(f.table().hashes_for("/index.html"), std::vector<std::string>{"'sha256-AAA'"});
  EXPECT_EQ(f.table().hashes_for("/other.html"), std::vector<std::string>{"'sha256-AAA'"});
}

// The extension is matched without regard to case and starts at the last dot of the file name, so
// the dot in /assets.d/noext does not count. Unknown or absent extensions give
// application/octet-stream.
TEST(ContentTypes, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/worker-abc.js", "text/javascript"},
      {"/pdfjs/build/pdf.worker.mjs", "text/javascript"},
      {"/assets/vosk-1.wasm", "application/wasm"},
      {"/assets/app.CSS", "text/css"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/inter.woff2", "font/woff2"},
      {"/store/card.webp", "image/webp"},
      {"/pdfjs/cmaps/78-H.bcmap", "application/octet-stream"},
      {"/assets.d/noext", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type(c.path), c.type) << c.path;
}

// Directives come out in alphabetical order, with the page's hashes after the fixed script
// sources. The page has no style element, so the generator's "N" appears nowhere.
TEST(ContentSecurityPolicy, ReleasePolicyWithHashes) {
  auto page = prepare_page("<html><head></head><body></body></html>", release_policy("maker.example"),
                           {"'sha256-one'", "'sha256-two'"}, [] { return std::string("N"); });
  EXPECT_EQ(page.policy,
            "base-uri 'self'; connect-src 'self'; default-src 'self'; font-src 'self' data:; "
            "form-action 'none'; img-src 'self' data: blob: https://maker.example; object-src 'none'; "
            "script-src 'self' 'wasm-unsafe-eval' 'sha256-one' 'sha256-two'; "
            "style-src 'self' 'unsafe-inline'; worker-src 'self' blob:");
  EXPECT_EQ(page.html, "<html><head></head><body></body></html>");
}

// Each opening style tag gets a fresh nonce, placed before its other attributes, and keeps its
// letter case. `<stylesheet>` merely begins with the same letters and stays as it is. The counter
// shows that nonces are drawn in document order and reach the policy in that order.
TEST(ContentSecurityPolicy, InlineStyleElementsGetNonces) {
  int n = 0;
  auto page = prepare_page("<STYLE>a{}</STYLE><style media=x>b{}</style><stylesheet>", release_policy("h"), {},
                           [&] { return "n" + std::to_string(++n); });
  EXPECT_EQ(page.html, "<STYLE nonce=\"n1\">a{}</STYLE><style nonce=\"n2\" media=x>b{}</style><stylesheet>");
  EXPECT_NE(page.policy.find("style-src 'self' 'unsafe-inline' 'nonce-n1' 'nonce-n2';"), std::string::npos);
}

// The port is put into websocket sources for both localhost and 127.0.0.1. Unlike the release
// policy, this one allows inline scripts and has no form-action.
TEST(ContentSecurityPolicy, DevelopmentPolicy) {
  std::string p = to_header(development_policy("h", 1420));
  EXPECT_NE(p.find("connect-src 'self' ws://localhost:1420 ws://127.0.0.1:1420;"), std::string::npos);
  EXPECT_NE(p.find("script-src 'self' 'wasm-unsafe-eval' 'unsafe-inline';"), std::string::npos);
  EXPECT_EQ(p.find("form-action"), std::string::npos);
}
