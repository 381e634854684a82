/*
 * Checks how speech requests are validated, how the system's voice list is read, and how
 * SpeechState lets newer requests and stops end older ones. A caller first takes a generation
 * number and then speaks with it; a later number or a stop makes the earlier one outdated, whether
 * it is speaking or still waiting. The state tests run on real threads and the real clock, with a
 * fake voice that is busy for a set time.
 */
#include "speech/speech.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quillora_lib::speech {
namespace {

using namespace std::chrono_literals;

TEST(Speech, ChecksRequestsInOrder) {
  struct Case {
    std::string text;
    std::optional<std::string> voice;
    double rate;
    std::string expected;
  };
  // The explicit length keeps the NUL inside the id; built from the literal alone, the string
  // would end after "a".
  const std::string nul_voice("a\0b", 3);
  // Expected holds the error text or the accepted rate as std::to_string prints it. Finite rates
  // are clamped, 3 to 2 and 0.1 to 0.5, while NaN and infinity are refused. The two-byte "é" plus
  // 3999 letters is 4001 bytes but 4000 characters, so it still passes.
  const std::vector<Case> cases = {
      {"  \n\t", std::nullopt, 1, "nothing to say"},
      {std::string(4001, 'a'), std::nullopt, 1, "phrase too long"},
      {std::string(4000, 'a'), std::nullopt, 1, "1.000000"},
      {"\xC3\xA9" + std::string(3999, 'a'), std::nullopt, 1, "1.000000"},  // characters, not bytes
      {"row", std::string(), 1, "bad voice id"},
      {"row", std::string(513, 'v'), 1, "bad voice id"},
      {"row", nul_voice, 1, "bad voice id"},
      {"row", "en-us", std::nan(""), "bad rate"},
      {"row", "en-us", INFINITY, "bad rate"},
      {"row", std::nullopt, 3, "2.000000"},
      {"row", std::nullopt, 0.1, "0.500000"},
  };
  for (const auto& c : cases) {
    auto r = check_request(c.text, c.voice, c.rate);
    std::string got = std::holds_alternative<double>(r) ? std::to_string(std::get<double>(r)) : std::get<std::string>(r);
    EXPECT_EQ(got, c.expected) << c.text.substr(0, 20);
  }
}

TEST(Speech, ParsesTheSystemVoiceList) {
  const std::string listing =
      "Pty Language       Age/Gender VoiceName          File                 Other Languages\n"
      " 5  af              --/M      Afrikaans          gmw/af\n"
      " 2  en-us           --/M      English_(America)  gmw/en-US            (en 3)\n"
      "broken line\n";
  // The header and the line with too few columns are dropped, leaving two voices. Underscores in a
  // name become spaces, and the id comes from the language column, not from the file column.
  auto voices = parse_voice_list(listing);
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[1].id, "en-us");
  EXPECT_EQ(voices[1].name, "English (America)");
  EXPECT_EQ(voices[1].lang, "en-us");
}

// A synthesizer that "speaks" for a given time and counts its utterances.
struct FakeVoice {
  std::atomic<int> started{0};
  std::chrono::milliseconds length{2000};
  bool refuse = false;

  // The returned function keeps a pointer to this object, so a FakeVoice has to outlive the
  // SpeechState made from it; the tests declare it first.
  Synthesizer synthesizer() {
    return [this](const std::string&, const std::optional<std::string>&, double) -> std::unique_ptr<Utterance> {
      if (refuse) return nullptr;
      ++started;
      struct Fake : Utterance {
        std::chrono::steady_clock::time_point end;
        bool speaking() override { return std::chrono::steady_clock::now() < end; }
        // The zero time point lies in the past, so speaking() turns false at once.
        void stop() override { end = {}; }
      };
      auto u = std::make_unique<Fake>();
      u->end = std::chrono::steady_clock::now() + length;
      return u;
    };
  }
};

std::string word(const std::variant<Outcome, CommandError>& r) {
  if (auto* e = std::get_if<CommandError>(&r)) return e->message;
  return outcome_word(std::get<Outcome>(r));
}

TEST(Speech, ANewerRequestCutsTheCurrentOneShort) {
  FakeVoice voice;
  SpeechState state(voice.synthesizer());
  auto first = std::async(std::launch::async, [&] { return word(state.speak(state.next_generation(), "a", {}, 1)); });
  while (voice.started == 0) std::this_thread::sleep_for(1ms);
  voice.length = 100ms;
  const auto asked = std::chrono::steady_clock::now();
  // Taking the number is enough to cut the first utterance short: it reports "stopped" before the
  // second speak is even called, well within its two seconds.
  const std::uint64_t second_generation = state.next_generation();
  EXPECT_EQ(first.get(), "stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms);
  EXPECT_EQ(word(state.speak(second_generation, "b", {}, 1)), "done");
  EXPECT_EQ(voice.started, 2);
}

TEST(Speech, AStopWhileThreeWaitSpeaksNone) {
  FakeVoice voice;
  SpeechState state(voice.synthesizer());
  std::vector<std::future<std::string>> waiting;
  // Hold the speaking lock with a first utterance, then queue three more.
  auto first = std::async(std::launch::async, [&] { return word(state.speak(state.next_generation(), "a", {}, 1)); });
  while (voice.started == 0) std::this_thread::sleep_for(1ms);
  std::vector<std::uint64_t> generations;
  for (int i = 0; i < 3; ++i) generations.push_back(state.next_generation());
  // The number is captured by copy because the loop variable moves on before the thread may have
  // read it.
  for (auto g : generations)
    waiting.push_back(std::async(std::launch::async, [&, g] { return word(state.speak(g, "b", {}, 1)); }));
  // The three may not have reached speak yet. Their numbers were taken before the stop, so they
  // are outdated either way and the voice is started just once.
  state.stop();
  EXPECT_EQ(first.get(), "stopped");
  for (auto& w : waiting) EXPECT_EQ(w.get(), "stopped");
  EXPECT_EQ(voice.started, 1);
}

TEST(Speech, RefusedOrNeverStartedSpeech) {
  FakeVoice voice;
  voice.refuse = true;
  SpeechState refusing(voice.synthesizer());
  EXPECT_EQ(word(refusing.speak(refusing.next_generation(), "a", {}, 1)),
            "unavailable: the system voice refused the text");
  FakeVoice silent;
  // This utterance is over before it is first asked, as with a voice that never starts. speak
  // gives it at least 1.5 seconds to begin before answering "done".
  silent.length = 0ms;
  SpeechState state(silent.synthesizer());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(word(state.speak(state.next_generation(), "a", {}, 1)), "done");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
}

}  // namespace
}  // namespace quillora_lib::speech
