// Voice commands on the real recognizer: from the end of a spoken command to
// its "heard" event (ms, the 600 ms stability rule included), and the CPU a
// session uses while the room is silent (per cent of one core). The audio is
// the system voice, played in real time by the WAV microphone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "listen/linux_back_end.hpp"

namespace {

using namespace quillora_lib;
using namespace quillora_lib::listen;

// The benchmark below speaks "next row", one of the phrases of the first command.
const std::vector<ListenCommand> kCommands = {{"next", {"next", "next row"}}, {"back", {"back", "go back"}}};

// A WAV file of `lead` seconds of silence, then the words; answers the
// seconds at which the words end.
double make_wav(const std::string& path, const std::string& words, double lead) {
  std::string raw = path + ".raw";
  // Without words no speech is made; an empty raw file takes its place, so the read below finds
  // nothing and the WAV holds just the silence.
  if (words.empty()) std::ofstream(raw, std::ios::binary | std::ios::trunc).flush();
  // sox turns the spoken WAV into headerless 16-bit signed mono samples. Its 16000 Hz must agree
  // with kSampleRate, which sets the length of the silence and the rate in the header.
  std::string cmd = "espeak-ng -v en-us -s 175 --stdout '" + words + "' | sox -t wav - -t raw -r 16000 -c 1 -b 16 -e signed-integer '" + raw + "'";
  if (!words.empty() && std::system(cmd.c_str()) != 0) return -1;
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> speech((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The number of samples is made whole before it is doubled into bytes, so the speech that
  // follows starts on a sample boundary. At 16000 Hz, 0.5 s is 8000 samples or 16,000 bytes.
  std::vector<char> data(static_cast<std::size_t>(lead * kSampleRate) * 2, 0);
  data.insert(data.end(), speech.begin(), speech.end());
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 gives 36, plus the
  // data. The format block is 16 bytes long and states PCM and one channel.
  out.write("RIFF", 4), u32(36 + static_cast<std::uint32_t>(data.size())), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
  // Two bytes per sample on one channel give a byte rate of twice the sample rate, a block of 2
  // bytes and 16 bits per sample.
  u32(kSampleRate), u32(kSampleRate * 2), u16(2), u16(16), out.write("data", 4), u32(static_cast<std::uint32_t>(data.size()));
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Two bytes make a sample, so 48,000 bytes at 16000 Hz answer 1.5 s. This is the end of the
  // file, so silence the voice leaves after the last word counts as speech.
  return static_cast<double>(data.size() / 2) / kSampleRate;
}

// Adds user and system time over all threads of the process, so recognition done on other threads
// is included.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SpokenCommandToHeard(benchmark::State& state) {
  std::string path = (std::filesystem::temp_directory_path() / ("quillora-bench-" + std::to_string(getpid()) + ".wav")).string();
  double words_end = make_wav(path, "next row", 0.5);
  if (words_end < 0) return state.SkipWithError("espeak-ng or sox failed");
  LinuxBackEnd back_end(default_speech_model(), [path]() -> std::variant<std::unique_ptr<Microphone>, Reason> {
    auto mic = wav_microphone(path);
    if (!mic) return Reason::NoMic;
    return mic;
  });
  for (auto _ : state) {
    // The callback holds references to these three. They are declared before `started`, so the
    // session is destroyed first and cannot call into objects that are gone.
    std::mutex mutex;
    std::condition_variable heard;
    std::optional<std::chrono::steady_clock::time_point> at;
    auto started = back_end.start("en", kCommands, [&](const Json& e) {
      std::lock_guard lock(mutex);
      // Keeps the time of the first "heard" event; later ones do not move it.
      if (e["type"] == "heard" && !at) at = std::chrono::steady_clock::now();
      heard.notify_all();
    });
    auto began = std::chrono::steady_clock::now();
    if (!std::holds_alternative<std::unique_ptr<ListenSession>>(started)) return state.SkipWithError("no session");
    std::unique_lock lock(mutex);
    // The predicate covers an event that came before the wait began and wake-ups by other event
    // types. After 10 seconds the wait gives up and `at` is still empty.
    heard.wait_for(lock, std::chrono::seconds(10), [&] { return at.has_value(); });
    // Released before stop(), so that a callback in progress can take the mutex and finish instead
    // of holding up the stop.
    lock.unlock();
    std::get<std::unique_ptr<ListenSession>>(started)->stop();
    if (!at) return state.SkipWithError("the command was not heard");
    // The clock runs from the start of the session, so the time the audio takes to reach the end
    // of the words is subtracted: heard after 2300 ms with words ending at 1.5 s gives 800 ms.
    double ms = std::chrono::duration<double, std::milli>(*at - began).count() - words_end * 1000;
    state.SetIterationTime(ms / 1000);
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".raw");
}
// Manual time makes the library report the value set above; its own clock would include the
// speaking time and the session's start and stop.
BENCHMARK(BM_SpokenCommandToHeard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IdleSessionCpu(benchmark::State& state) {
  std::string path = (std::filesystem::temp_directory_path() / ("quillora-idle-" + std::to_string(getpid()) + ".wav")).string();
  if (make_wav(path, "", 0.1) < 0) return state.SkipWithError("espeak-ng or sox failed");
  LinuxBackEnd back_end(default_speech_model(), [path]() -> std::variant<std::unique_ptr<Microphone>, Reason> {
    auto mic = wav_microphone(path);
    if (!mic) return Reason::NoMic;
    return mic;
  });
  for (auto _ : state) {
    auto started = back_end.start("en", kCommands, [](const Json&) {});
    if (!std::holds_alternative<std::unique_ptr<ListenSession>>(started)) return state.SkipWithError("no session");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the start-up
    double cpu0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpu = cpu_seconds() - cpu0;
    // The elapsed time is measured, because a sleep may last longer than the 3 seconds asked for.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::get<std::unique_ptr<ListenSession>>(started)->stop();
    // 0.06 s of CPU over 3 s is 2 per cent. Several busy threads can take the figure above 100.
    state.counters["cpu_percent_of_a_core"] = 100 * cpu / wall;
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".raw");
}
// The time reported is mostly the two sleeps; the counter is the result to read.
BENCHMARK(BM_IdleSessionCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
