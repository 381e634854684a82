// Saving a chart through the save command (as the channel hands it over:
// dispatcher, worker pool, atomic write with flush and folder sync) beside a
// plain write + fsync of the same bytes. Figures are MB/s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "files/export_folder_grant.hpp"
#include "files/export_grant.hpp"
#include "files/file_commands.hpp"
#include "lib/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillora_lib;
using namespace quillora_lib::files;

// Answers a dialog request at once, before show() returns, with an empty list of paths, so that no
// iteration can wait for a person.
class NoDialogs : public DialogService {
 public:
  void show(const DialogRequest&, std::function<void(std::vector<std::string>)> done) override { done({}); }
};

// A temporary folder laid out like a home folder, removed with its contents at the end of the
// scope. mkdtemp writes the final name over the X's in place, which is why the pattern is a
// writable local string. The destructor uses the error_code form of remove_all, so a failed
// removal does not throw out of it.
struct BenchFolder {
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillora-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root + "/Documents/Quillora");
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string charts() const { return root + "/Documents/Quillora"; }
  std::string root;
};

// The product alone repeats every 256 bytes; i >> 12 adds one more for each 4096-byte block, so
// neighbouring blocks differ. Byte 0 is 0, while byte 4096 is 0 + 1 = 1.
Bytes body_of_size(std::size_t size) {
  Bytes body(size);
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
  return body;
}

void BM_SaveFileAtomic(benchmark::State& state) {
  // Declared first and so destroyed last: the folder is removed after the dispatcher and the
  // worker pool are gone.
  BenchFolder folder;
  NoDialogs dialogs;
  FilesContext ctx(FilesRoots{folder.root + "/data", folder.root + "/Documents"}, dialogs, nullptr, nullptr);
  WorkerPool pool(4);
  Dispatcher dispatcher(pool);
  ManagedStates states;
  states.manage(std::make_shared<ExportGrant>());
  states.manage(std::make_shared<ExportFolderGrant>());
  register_file_commands(dispatcher, ctx, states);
  const Bytes body = body_of_size(static_cast<std::size_t>(state.range(0)));

  for (auto _ : state) {
    // Each dispatch consumes its request by move, so a new one is needed per iteration. Copying a
    // body of up to 200 MiB into it is kept out of the timing.
    state.PauseTiming();
    CommandRequest req;
    req.name = "save_file_atomic";
    req.raw = true;
    req.body = body;
    // charts() starts with a slash; substr(1) drops it and "%2F" takes its place, so
    // "/tmp/a/Documents/Quillora" becomes "%2Ftmp/a/Documents/Quillora%2FBench.quillora".
    req.headers["path"] = "%2F" + folder.charts().substr(1) + "%2FBench.quillora";
    std::promise<CommandReply> done;
    state.ResumeTiming();
    dispatcher.dispatch(std::move(req), [&](CommandReply r) { done.set_value(std::move(r)); });
    // Blocks until the reply arrives, so saves do not overlap and the time includes the wait for a
    // worker. The callback refers to `done`, which has to stay alive until then.
    CommandReply reply = done.get_future().get();
    if (!reply.ok()) state.SkipWithError(reply.json.dump().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainWriteFsync(benchmark::State& state) {
  BenchFolder folder;
  const Bytes body = body_of_size(static_cast<std::size_t>(state.range(0)));
  const std::string path = folder.charts() + "/Plain.quillora";
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::size_t done = 0;
    // write() may take fewer bytes than offered, so the loop goes on from the first byte not yet
    // written.
    while (done < body.size()) {
      ssize_t n = ::write(fd, body.data() + done, body.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// The sizes are 1, 20 and 200 MiB. Real time is needed because the save runs on pool threads and
// waits for the disk, neither of which shows in this thread's CPU time.
BENCHMARK(BM_SaveFileAtomic)->Arg(1 << 20)->Arg(20 << 20)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteFsync)->Arg(1 << 20)->Arg(20 << 20)->Arg(200 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
