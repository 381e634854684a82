// Recognition on Linux: the session's grammar, the session's threads on a
// stand-in microphone and decoder (capture lost, too many restarts, a command
// heard across utterances), and real recognition of the system voice's
// speech with Debian's English model.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <mutex>
#include <thread>

#include "listen/linux_back_end.hpp"
#include "listen/linux_session.hpp"
#include "listen/voice_gate.hpp"

using namespace quillora_lib;
using namespace quillora_lib::listen;
using namespace std::chrono_literals;

namespace {

// "Next row!" carries a capital and a mark, yet the tests below expect it back as "next row": what
// gets matched and reported is the normalised phrase, not the text given here.
const std::vector<ListenCommand> kCommands = {{"next", {"next", "Next row!"}}, {"back", {"back", "go back"}}};

// The callback stands for the decoder's dictionary. It accepts "x;y" and "a<z", so those two can
// only be kept out by command_grammar itself: such characters have a meaning in grammar syntax and
// would break the rule they were pasted into.
TEST(CommandGrammar, UsablePhrasesOnly) {
  auto known = [](const std::string& w) { return w != "zorp" && w != "a|b"; };
  auto grammar = command_grammar(
      {{"next", {"Next row!", "zorp row", "  "}}, {"odd", {"a|b", "x;y", "a<z"}}, {"back", {"go back"}}}, known);
  ASSERT_TRUE(grammar);
  // The text between "=" and ";" is the complete list, so this one match also proves that the
  // blank and the odd phrases left no empty alternative behind. "go back" comes first although its
  // command is given last: the order of the commands is not kept.
  EXPECT_NE(grammar->find("<command> = go back | next row;"), std::string::npos) << *grammar;
  // The lone <other> branch gives speech without a command somewhere to go. Without it the decoder
  // would have to fit such speech to a command.
  EXPECT_NE(grammar->find("public <utterance> = [<other>] <command> [<other>] | <other>;"), std::string::npos);
  EXPECT_EQ(grammar->find("zorp"), std::string::npos);
  // With no usable phrase left there is no grammar at all, rather than one with an empty command
  // rule.
  EXPECT_FALSE(command_grammar({{"odd", {"zorp", "a|b", "!!"}}}, known));
  EXPECT_FALSE(command_grammar({{"none", {"next"}}}, [](const std::string&) { return false; }));
}

TEST(EnglishOnly, FirstSubtag) {
  for (const char* yes : {"en", "EN-gb", "en-US", "eN"}) EXPECT_TRUE(english(yes)) << yes;
  // "eng" shows that a shared beginning is not enough, and "fr-en" that only the part before the
  // first hyphen counts.
  for (const char* no : {"de", "eng", "e", "", "fr-en"}) EXPECT_FALSE(english(no)) << no;
}

// A microphone that gives chunks quickly until told to fail: loud ones
// (voice to the gate) while `voiced` says so, silent ones otherwise.
struct FakeMicrophone : Microphone {
  // Borrowed from the test, which sets it from its own thread while the session reads. It must be
  // declared before the session so that it outlives it.
  std::atomic<bool>* lost;
  // Called once for each read, so a test can count chunks inside it and script the sound by
  // position.
  std::function<bool()> voiced;
  explicit FakeMicrophone(std::atomic<bool>* l, std::function<bool()> v = [] { return true; })
      : lost(l), voiced(std::move(v)) {}
  // The sleep sets the pace of the whole session under test: about fifty chunks a second. A loss
  // shows in the return value of the next read, so it is noticed after some 20 ms at the earliest
  // pace the session can read.
  bool read(std::vector<std::int16_t>& out) override {
    std::this_thread::sleep_for(20ms);
    // Resizes and silences the buffer in one go. The loop below then relies on the size being
    // kChunkSamples, whatever the caller passed in.
    out.assign(kChunkSamples, 0);
    if (voiced())
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = i % 2 ? 4000 : -4000;
    return !*lost;
  }
};

// A decoder that hears what the test scripts, chunk by chunk.
struct Script {
  // The decoder takes this lock when it starts an utterance or is fed. The tests fill the script
  // before they build the session, so they do so without it.
  std::mutex mutex;
  std::vector<std::pair<bool, std::string>> chunks;  // in speech, hypothesis
  // Makes each feed report failure before it takes a step of the script.
  bool fail_feeding = false;
  int utterances = 0;
};
struct FakeDecoder : Decoder {
  Script* script;
  // The step taken last. Its flag answers in_speech and drops to false at the first silent chunk,
  // while words keeps the guess until the next begin_utterance. The session can therefore still
  // read the hypothesis after the speech has ended.
  std::pair<bool, std::string> now{false, ""};
  std::string words;  // the utterance's best guess, kept after its speech
  explicit FakeDecoder(Script* s) : script(s) {}
  bool begin_utterance() override {
    std::lock_guard lock(script->mutex);
    ++script->utterances;
    words.clear();
    return true;
  }
  bool feed(const std::int16_t* samples, std::size_t count) override {
    std::lock_guard lock(script->mutex);
    if (script->fail_feeding) return false;
    // Silence is heard as nothing; each chunk of sound takes the script's next step.
    const bool sound = std::any_of(samples, samples + count, [](std::int16_t s) { return s != 0; });
    // A script that has run out is treated like silence, so extra loud chunks cannot repeat the
    // last words.
    if (sound && !script->chunks.empty()) {
      now = script->chunks.front();
      script->chunks.erase(script->chunks.begin());
      if (now.first) words = now.second;
    } else {
      now.first = false;
    }
    return true;
  }
  bool end_utterance() override { return true; }
  bool in_speech() override { return now.first; }
  std::string hypothesis() override { return words; }
};

// Collects events from the session's side and lets the test wait for them. The emitter holds a
// plain pointer to the recorder, so each test declares the recorder before the session.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Json> events;
  Emitter emitter() {
    return [this](const Json& e) {
      std::lock_guard lock(mutex);
      events.push_back(e);
      changed.notify_all();
    };
  }
  // Waits for a total, not for new arrivals: events that came before the call count too, so none
  // can be missed between building the session and waiting. Returns false if fewer than n have
  // come in time.
  bool wait_for(std::size_t n, std::chrono::milliseconds within) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, within, [&] { return events.size() >= n; });
  }
};

TEST(LinuxSession, CaptureLostEndsNoMicWithinARound) {
  std::atomic<bool> lost{false};
  Script script;
  Recorder recorder;
  LinuxSession session(std::make_unique<FakeMicrophone>(&lost), std::make_unique<FakeDecoder>(&script), kCommands,
                       recorder.emitter());
  std::this_thread::sleep_for(150ms);
  // Taken before the flag is set, so that the measured time covers the whole way from loss to
  // event.
  auto at = std::chrono::steady_clock::now();
  lost = true;
  ASSERT_TRUE(recorder.wait_for(1, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - at, 400ms);
  EXPECT_EQ(recorder.events[0], ended_event(Reason::NoMic));
  session.stop();
}

TEST(LinuxSession, SixRestartsInTenSecondsEndIt) {
  std::atomic<bool> lost{false};
  Script script;
  // Each run now breaks at its first feed. The session has to give up by itself, since the
  // microphone stays well throughout.
  script.fail_feeding = true;
  Recorder recorder;
  LinuxSession session(std::make_unique<FakeMicrophone>(&lost), std::make_unique<FakeDecoder>(&script), kCommands,
                       recorder.emitter());
  ASSERT_TRUE(recorder.wait_for(1, 5s));
  // Comparing the whole list rather than its first entry shows that the failed runs before the end
  // were not reported one by one.
  EXPECT_EQ(recorder.events, std::vector<Json>{ended_event(Reason::Unavailable)});
  // Ended, the session stays silent until it is stopped.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(recorder.events.size(), 1u);
  session.stop();
}

TEST(LinuxSession, CommandsInQuickUtterancesAreEachHeardWithoutARestart) {
  std::atomic<bool> lost{false};
  Script script;
  // Half a second of silence, "next row", a pause, "go back": two
  // utterances of one run. The decoder hears only the voiced stretches.
  // Only the chunks of sound move the decoder's script on; the pause
  // between the commands (40 chunks of 20 ms) is longer than the matcher
  // waits before it reports.
  for (const char* words : {"next", "next row", "next row", "go"}) script.chunks.push_back({true, words});
  script.chunks.push_back({true, "go back"});
  // One entry for each read: 5 silent, 3 voiced, 40 silent, 2 voiced, 200 silent, 250 in all. At
  // 20 ms each the pause lasts about 800 ms.
  std::vector<bool> voice(5, false);
  for (bool v : {true, true, true}) voice.push_back(v);
  voice.insert(voice.end(), 40, false);
  for (bool v : {true, true}) voice.push_back(v);
  voice.insert(voice.end(), 200, false);
  // std::function copies its callable and an atomic cannot be copied, so the position sits behind
  // a shared pointer. Copies of the lambda then go on counting together.
  auto at = std::make_shared<std::atomic<std::size_t>>(0);
  Recorder recorder;
  LinuxSession session(std::make_unique<FakeMicrophone>(&lost, [voice, at] {
                         std::size_t i = (*at)++;
                         // Reads go on after the list is used up; the size test comes first so
                         // that they give silence instead of reading past the end.
                         return i < voice.size() && voice[i];
                       }),
                       std::make_unique<FakeDecoder>(&script), kCommands, recorder.emitter());
  ASSERT_TRUE(recorder.wait_for(2, 5s)) << Json(recorder.events).dump();
  EXPECT_EQ(recorder.events[0]["id"], "next");
  EXPECT_EQ(recorder.events[0]["phrase"], "next row");
  EXPECT_EQ(recorder.events[1]["id"], "back");
  EXPECT_EQ(recorder.events[1]["phrase"], "go back");
  // A command reported again, or a stray event from the silence, would come late. The extra second
  // gives it time to show in the count below.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(recorder.events.size(), 2u) << Json(recorder.events).dump();
  session.stop();
}

TEST(VoiceGate, SilenceAndSteadyNoiseStayClosedVoiceOpensWithItsLead) {
  // Makes a chunk in which each sample is plus or minus the level, so its loudness is exactly the
  // level and only the signs vary. The same seed gives the same chunk, which keeps the cases
  // repeatable.
  auto chunk = [](double level, unsigned seed = 1) {
    std::vector<std::int16_t> c(kChunkSamples);
    for (auto& s : c) {
      seed = seed * 1664525u + 1013904223u;
      // The lowest bit of such a generator merely alternates, so the sign is taken from bit 16.
      s = static_cast<std::int16_t>(((seed >> 16) % 2 ? 1 : -1) * level);
    }
    return c;
  };
  // One level for each chunk, and the indexes of the chunks at which the gate should open and
  // close. In the three voiced cases it closes at the fifth quiet chunk: after silence the last
  // loud chunk is 8 and the close comes at 13. "voice at once" has no quiet lead to compare with;
  // it opens only at chunk 4, after the loud chunks 0 to 2 have passed.
  struct Case {
    const char* what;
    std::vector<double> levels;
    std::vector<int> began_at, ended_at;
  } cases[] = {
      {"digital silence", std::vector<double>(50, 0), {}, {}},
      {"quiet steady noise", std::vector<double>(50, 250), {}, {}},
      {"louder steady noise", std::vector<double>(50, 900), {}, {}},
      {"voice after silence", {0, 0, 0, 0, 0, 0, 0, 3000, 3000, 0, 0, 0, 0, 0, 0, 0}, {7}, {13}},
      {"voice at once", {3000, 3000, 3000, 0, 0, 0, 0, 0, 0, 0}, {4}, {7}},
      {"voice over noise", {250, 250, 250, 250, 250, 250, 2000, 2000, 250, 250, 250, 250, 250, 250}, {6}, {12}},
  };
  for (const auto& c : cases) {
    // A fresh gate for each case, since what it has heard before decides when it opens.
    VoiceGate gate;
    std::vector<int> began, ended;
    std::size_t fed = 0;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      auto step = gate.push(chunk(c.levels[i], static_cast<unsigned>(i)));
      if (step.began) began.push_back(static_cast<int>(i));
      if (step.ended) ended.push_back(static_cast<int>(i));
      fed += step.feed.size();
    }
    EXPECT_EQ(began, c.began_at) << c.what;
    EXPECT_EQ(ended, c.ended_at) << c.what;
    // A gate that never opened must not have let a single chunk through to the decoder.
    if (c.began_at.empty()) EXPECT_EQ(fed, 0u) << c.what;
  }
  // The stretch after silence is fed with the chunks before it; after
  // noise, only with those above the noise.
  VoiceGate gate;
  for (int i = 0; i < 7; ++i) gate.push(chunk(0));
  // The one added is the loud chunk itself, handed over together with the lead kept from before
  // it.
  EXPECT_EQ(gate.push(chunk(3000)).feed.size(), static_cast<std::size_t>(kLeadChunks) + 1);
  VoiceGate noisy;
  for (int i = 0; i < 7; ++i) noisy.push(chunk(250));
  noisy.push(chunk(500));
  // The two are the 500 chunk, held back when it came, and the 3000 chunk that opened the gate.
  // The seven at 250 are the noise itself and stay out.
  EXPECT_EQ(noisy.push(chunk(3000)).feed.size(), 2u);
}

// ---- real recognition ----

std::vector<std::int16_t> spoken(const std::filesystem::path& dir, const std::string& words) {
  auto wav = dir / "voice.wav";
  auto raw = dir / "voice.raw";
  std::string speak = "espeak-ng -v en-us -s 175 -w '" + wav.string() + "' '" + words + "'";
  std::string convert = "sox '" + wav.string() + "' -t raw -r 16000 -c 1 -b 16 -e signed-integer '" + raw.string() + "'";
  if (std::system(speak.c_str()) != 0 || std::system(convert.c_str()) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  // The extra brackets around the first argument keep the line from being read as the declaration
  // of a function.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // sox writes raw samples in the machine's own byte order unless told otherwise, so the bytes can
  // be copied as they are. An odd last byte would be dropped by the division above.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Writes a 44-byte header and then the samples. Numbers go out as they lie in memory, which
// matches WAV only on a little-endian machine.
void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 bytes of data and a size
  // of 236. The commas run the writes strictly from left to right.
  out.write("RIFF", 4), u32(out, 36 + data), out.write("WAVEfmt ", 8), u32(out, 16), u16(out, 1), u16(out, 1);
  u32(out, kSampleRate), u32(out, kSampleRate * 2), u16(out, 2), u16(out, 16), out.write("data", 4), u32(out, data);
  out.write(reinterpret_cast<const char*>(samples.data()), data);
}

TEST(RealRecognition, TheSystemVoicesCommandsAreHeardAndOtherWordsMissed) {
  // The process id keeps test runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("quillora-listen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::int16_t> audio(kSampleRate / 2, 0);
  for (const char* words : {"next row", "go back", "banana"}) {
    auto s = spoken(dir, words);
    ASSERT_FALSE(s.empty()) << "espeak-ng or sox could not make " << words;
    audio.insert(audio.end(), s.begin(), s.end());
    // A second and a half of quiet after each phrase separates it from the next, so that they are
    // heard as three utterances.
    audio.insert(audio.end(), kSampleRate * 3 / 2, 0);
  }
  // A microphone is never digitally silent: a little noise over everything.
  std::uint32_t noise = 12345;
  for (auto& sample : audio) {
    noise = noise * 1664525u + 1013904223u;
    // The top three bits give 0 to 7, so the noise runs from -4 to 3: far from silence in the
    // digital sense, far below speech.
    sample = static_cast<std::int16_t>(sample + static_cast<int>(noise >> 29) - 4);
  }
  write_wav(dir / "commands.wav", audio);
  std::string path = (dir / "commands.wav").string();
  // The back end gets a way to open a microphone, not an open one, because the WAV file starts to
  // play when it is opened.
  LinuxBackEnd back_end(default_speech_model(), [path]() -> std::variant<std::unique_ptr<Microphone>, Reason> {
    auto mic = wav_microphone(path);
    if (!mic) return Reason::NoMic;
    return mic;
  });
  ASSERT_EQ(back_end.available("en-US"), Engine::LinuxOnDevice);
  EXPECT_EQ(back_end.available("de-DE"), std::nullopt);
  EXPECT_EQ(std::get<Reason>(back_end.start("de", kCommands, [](const Json&) {})), Reason::LanguageMissing);
  // The language is fine here, but the only phrase is no word the model knows, so there is nothing
  // to listen for.
  EXPECT_EQ(std::get<Reason>(back_end.start("en", {{"x", {"zzqx"}}}, [](const Json&) {})), Reason::Unavailable);

  Recorder recorder;
  auto started = back_end.start("en-US", kCommands, recorder.emitter());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ListenSession>>(started));
  auto& session = std::get<std::unique_ptr<ListenSession>>(started);
  EXPECT_EQ(session->engine(), Engine::LinuxOnDevice);
  // The result is not checked here: if events are missing, the count below fails and prints those
  // that did come.
  recorder.wait_for(3, 20s);
  session->stop();
  // Cleared before the ASSERT, which would leave the test and the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(recorder.events.size(), 3u) << Json(recorder.events).dump();
  EXPECT_EQ(recorder.events[0]["phrase"], "next row");
  EXPECT_EQ(recorder.events[1]["phrase"], "go back");
  EXPECT_EQ(recorder.events[2], missed_event());
}

TEST(WavMicrophone, RefusesWhatIsNotSixteenKilohertzMonoPcm) {
  auto dir = std::filesystem::temp_directory_path() / ("quillora-wav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  write_wav(dir / "good.wav", std::vector<std::int16_t>(100, 7));
  EXPECT_TRUE(wav_microphone((dir / "good.wav").string()));
  // The unnamed stream is closed at the end of the statement, so the file is complete before it is
  // read. It has the RIFF and WAVE marks but no format chunk.
  std::ofstream(dir / "junk.wav") << "RIFF0000WAVEdata";
  EXPECT_FALSE(wav_microphone((dir / "junk.wav").string()));
  EXPECT_FALSE(wav_microphone((dir / "missing.wav").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace

// The system voice's commands after long silence, in quiet pink noise and
// from the first moment (WAV files made at build time): no event while
// nobody speaks, each command heard once and sure. The files play in real
// time, so they run side by side.
TEST(RealRecognition, SilenceAndNoiseGiveNoEventsAndEachCommandIsHeardOnce) {
  struct Case {
    const char* file;
    std::vector<std::string> heard;
    std::chrono::milliseconds speech_starts;
  } cases[] = {
      {"silence-3s-next-row.wav", {"next row"}, 3000ms},
      {"silence-6s-next-row.wav", {"next row"}, 6000ms},
      {"at-once-two-commands.wav", {"next row", "go back"}, 0ms},
      {"pink-noise-two-commands.wav", {"next row", "go back"}, 2000ms},
      {"pink-noise-only.wav", {}, 0ms},
  };
  // What one worker brings back. ASSERT macros can only leave functions that return void, so a
  // worker reports its failure as text and the test's own thread checks it.
  struct Heard {
    std::vector<std::pair<std::chrono::milliseconds, Json>> events;
    std::string failure;
  };
  auto run = [](const Case& c) {
    Heard out;
    const std::string path = std::string(QUILLORA_VOICE_WAVS) + "/" + c.file;
    auto decoder = open_decoder(default_speech_model(), kCommands);
    if (!std::holds_alternative<std::unique_ptr<Decoder>>(decoder)) return out.failure = "no decoder", out;
    // Made last: the file plays from the moment it is opened.
    auto mic = wav_microphone(path);
    if (!mic) return out.failure = "no such WAV file: " + path, out;
    // This and the result are declared before the session, whose callback refers to both.
    std::mutex mutex;
    const auto began = std::chrono::steady_clock::now();
    LinuxSession session(std::move(mic), std::move(std::get<std::unique_ptr<Decoder>>(decoder)), kCommands,
                         [&](const Json& e) {
                           std::lock_guard lock(mutex);
                           out.events.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - began),
                                                   e);
                         });
    // The file, then two seconds of the silence that follows it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the file gives its size at once. The 44 header bytes are counted as sound
    // too, which adds less than 2 ms.
    const auto seconds = static_cast<double>(in.tellg()) / (kSampleRate * 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)) + 2s);
    session.stop();
    return out;
  };
  std::vector<std::future<Heard>> running;
  // The async policy forces a thread for each file; by default a run could be put off until get
  // and the files would play one after another. The futures are declared after the cases, so even
  // if an ASSERT leaves early they wait for the workers while the cases still exist.
  for (const auto& c : cases) running.push_back(std::async(std::launch::async, run, std::cref(c)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Heard got = running[i].get();
    ASSERT_TRUE(got.failure.empty()) << c.file << ": " << got.failure;
    std::vector<std::string> phrases;
    Json all = Json::array();
    for (const auto& [at, e] : got.events) {
      all.push_back(Json{{"ms", at.count()}, {"event", e}});
      EXPECT_EQ(e["type"], "heard") << c.file << ": " << all.dump();
      EXPECT_EQ(e.value("confidence", ""), "high") << c.file << ": " << all.dump();
      EXPECT_GE(at, c.speech_starts) << c.file << ": an event before anyone spoke: " << all.dump();
      phrases.push_back(e.value("phrase", ""));
    }
    EXPECT_EQ(phrases, c.heard) << c.file << ": " << all.dump();
  }
}
