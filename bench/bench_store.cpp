// Store downloads: a 128 MiB file from a loopback store into the cache
// (streamed, hashed, flushed and read back; MB/s and the process's peak
// memory), and a sweep of a cache of 4,096 files.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "store_download/store_download.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillora_lib;
using namespace quillora_lib::store_download;

// A temporary folder that removes itself and its contents. mkdtemp fills in the X's of the
// writable pattern, and the error_code form keeps a failed removal from throwing in the
// destructor.
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quillora-bench-store-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// Drops the events of a download, so their delivery costs nothing in the figures.
class NoEvents : public EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

std::string b64url(const std::string& text) {
  // The length macro counts the closing zero byte, which the resize below cuts off. For "{}" it
  // gives 4, and the text left is "e30".
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::strlen(out.c_str()));
  return out;
}

void BM_Download128MiB(benchmark::State& state) {
  const std::string file(kMaxFileBytes, 'q');
  httplib::Server server;
  // Binding before the thread starts makes the port known for the settings below, and letting the
  // system choose it avoids a clash with a port in use.
  const int port = server.bind_to_any_port("127.0.0.1");
  server.Post("/api/v2/store/stream", [&](const httplib::Request&, httplib::Response& res) {
    // The server calls this again with a higher offset until the whole length is sent. Each call
    // passes on at most 1 MiB straight from `file`, which must therefore outlive the server.
    res.set_content_provider(file.size(), "application/zip", [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      sink.write(file.data() + offset, std::min<std::size_t>(length, 1 << 20));
      return true;
    });
  });
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  Folder data;
  StoreSettings settings{*http::Endpoint::parse("http://127.0.0.1:" + std::to_string(port)), data.path, 120};
  // Byte count and hash are computed from the very bytes the server sends, so the descriptor
  // agrees with the download.
  const Json descriptor{{"listingId", "bench"}, {"version", 1}, {"shapeId", "square"}, {"sizeId", "large"},
                        {"role", "native_pattern"}, {"url", settings.stream_endpoint()},
                        {"byteCount", file.size()}, {"sha256", sha256_hex(file)},
                        {"mediaType", "application/zip"}, {"fileSchema", 1}};
  // Three base64url parts joined by dots, with the descriptor in the middle.
  const std::string document = b64url("{}") + "." + b64url(descriptor.dump()) + "." + b64url("x");
  const DownloadDescriptor d = *read_descriptor(document);
  DownloadFlags flags;
  NoEvents events;
  for (auto _ : state) {
    auto bytes = download(document, d, settings, flags, events);
    if (auto* text = std::get_if<std::string>(&bytes)) {
      state.SkipWithError(text->c_str());
      // A break and not a return, because the server thread still has to be stopped and joined
      // below.
      break;
    }
  }
  // Two iterations of 128 MiB count as 268,435,456 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // stop() makes listen_after_bind() return. Without it join() would wait for ever, and a thread
  // destroyed while still joinable ends the program.
  server.stop();
  thread.join();
}
BENCHMARK(BM_Download128MiB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SweepOf4096Files(benchmark::State& state) {
  Folder cache;
  for (auto _ : state) {
    // The files are written again with the clock stopped, so each sweep starts from the same 4,096
    // one-byte files whatever the last one removed.
    state.PauseTiming();
    for (int i = 0; i < 4096; ++i) std::ofstream(cache.path + "/" + std::to_string(i)) << "x";
    state.ResumeTiming();
    // A result that tests true is a failure here.
    if (prepare_cache(cache.path, 1)) state.SkipWithError("the sweep failed");
  }
}
BENCHMARK(BM_SweepOf4096Files)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
