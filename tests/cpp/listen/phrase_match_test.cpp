/*
 * Checks how a growing, often revised transcript becomes at most one report for each spoken
 * command. The word splitting and the phrase search are tested alone first, then the matcher that
 * follows a transcript over time. It takes results through on_result, and tick gives back an event
 * once the words have settled. When restart_due turns true the recogniser's run should be
 * replaced, and restarted tells the matcher that this was done. Times are passed in by hand, so no
 * test sleeps.
 */
#include "listen/phrase_match.hpp"

#include <gtest/gtest.h>

namespace quillora_lib::listen {
namespace {

using namespace std::chrono_literals;

// Only distances from this point matter; its own value plays no part.
const Clock::time_point t0{};

// Turns an event into one line of text, so that lists of events can be compared and read in a
// failure: "-" for none, "missed" for speech without a command.
std::string describe(const std::optional<MatchEvent>& e) {
  if (!e) return "-";
  if (!e->heard) return "missed";
  return "heard " + e->heard->id + " '" + e->heard->phrase + "' " + confidence_word(e->heard->confidence);
}

TEST(PhraseMatch, NormalisesWordsAsThePhrasesAre) {
  EXPECT_EQ(normalise("  Next!  ROW, "), (std::vector<std::string>{"next", "row"}));
  // The curly quotes around "back" go, while the plain apostrophes stay, even at the edges of
  // 'go'. The literal is split before "back" because "b" and "a" are hex digits and would be read
  // as part of the escape.
  EXPECT_EQ(normalise("don't 'go' \xE2\x80\x99" "back\xE2\x80\x99"), (std::vector<std::string>{"don't", "'go'", "back"}));
  EXPECT_EQ(normalise("-- ... \xC3\x89TAPE"), (std::vector<std::string>{"\xC3\xA9tape"}));
  // Bytes that are not UTF-8 yield no words instead of an error.
  EXPECT_TRUE(normalise("\xFF\xFE !!").empty());
}

TEST(PhraseMatch, EarliestPositionThenLongestPhrase) {
  std::vector<ListenCommand> commands = {{"next", {"next", "next row"}}, {"back", {"back", "go back"}}};
  auto m = find_command({"next", "row"}, 0, commands);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->phrase, "next row");
  // The end is the index after the last matched word, the place from which a further search would
  // go on.
  EXPECT_EQ(m->end, 2u);
  m = find_command({"please", "go", "back"}, 0, commands);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, "back");
  EXPECT_EQ(m->phrase, "go back");
  // The earliest position wins over a longer phrase later on.
  m = find_command({"back", "next", "row"}, 0, commands);
  EXPECT_EQ(m->id, "back");
  EXPECT_FALSE(find_command({"next"}, 1, commands));
  EXPECT_FALSE(find_command({"go"}, 0, commands));
  // Equal lengths keep the given order; blank phrases never match.
  EXPECT_EQ(find_command({"x"}, 0, {{"a", {"!!", "X"}}, {"b", {"x"}}})->id, "a");
}

// Each case: results at given times (ms), then the events of ticks every 100 ms.
struct Step {
  int at_ms;
  std::string transcript;
};
struct Case {
  const char* name;
  std::vector<Step> results;
  std::vector<std::string> expected;  // the events, in order
};

// Plays each case in steps of 100 ms: results that are due go in first, then a tick follows 50 ms
// later. A word given at 0 and left alone is still pending at the tick of 550 and reported at that
// of 650, the first past 600 ms.
TEST(PhraseMatch, ResultsAndTicksOnAManualClock) {
  const std::vector<ListenCommand> commands = {{"next", {"next", "next row"}}, {"back", {"back", "go back"}}};
  const std::vector<Case> cases = {
      {"the longer phrase", {{0, "next row"}}, {"heard next 'next row' high"}},
      {"one stray word before", {{0, "the"}, {200, "the go back"}}, {"heard back 'go back' medium"}},
      {"alone then silence", {{0, "Next!"}}, {"heard next 'next' high"}},
      {"said twice quickly", {{0, "next"}, {300, "next next"}}, {"heard next 'next' high"}},
      {"three words after", {{0, "next"}, {200, "next a b c"}}, {"heard next 'next' low"}},
      {"one unknown word", {{0, "hello"}}, {"missed"}},
      {"two unknown words", {{0, "hello there"}}, {"missed"}},
      {"conversation", {{0, "so how was your day"}}, {}},
      {"a revised transcript", {{0, "nest"}, {100, "next"}}, {"heard next 'next' high"}},
      {"revision below consumed", {{0, "next"}, {100, ""}, {200, "next"}}, {"heard next 'next' high"}},
  };
  for (const auto& c : cases) {
    PhraseMatcher m(commands, t0);
    // Compared as a whole with the expected list, so a repeated report fails as surely as a
    // missing one.
    std::vector<std::string> events;
    std::size_t next_result = 0;
    for (int ms = 0; ms <= 3000; ms += 100) {
      while (next_result < c.results.size() && c.results[next_result].at_ms <= ms) {
        m.on_result(c.results[next_result].transcript, false, t0 + std::chrono::milliseconds(ms));
        ++next_result;
      }
      auto e = m.tick(t0 + std::chrono::milliseconds(ms) + 50ms);
      if (e) events.push_back(describe(e));
    }
    EXPECT_EQ(events, c.expected) << c.name;
  }
}

TEST(PhraseMatch, ReportsAfterSixHundredMillisecondsOfStability) {
  PhraseMatcher m({{"next", {"next"}}}, t0);
  m.on_result("next", false, t0 + 1000ms);
  EXPECT_FALSE(m.tick(t0 + 1599ms));
  EXPECT_EQ(describe(m.tick(t0 + 1600ms)), "heard next 'next' high");
  EXPECT_FALSE(m.tick(t0 + 5000ms));  // the same words are never reported twice
}

// A final result makes a restart due, but not while a command is waiting to be reported:
// restarting then would lose it.
TEST(PhraseMatch, RestartWaitsForThePendingCommand) {
  PhraseMatcher m({{"next", {"next"}}}, t0);
  m.on_result("next", true, t0);
  EXPECT_FALSE(m.restart_due());
  EXPECT_EQ(describe(m.tick(t0 + 600ms)), "heard next 'next' high");
  EXPECT_TRUE(m.restart_due());
  m.restarted(t0 + 700ms);
  EXPECT_FALSE(m.restart_due());
  // The new run's transcript starts from nothing, so the same word counts as newly spoken and is
  // reported 600 ms after it came, at 1400.
  m.on_result("next", false, t0 + 800ms);
  EXPECT_EQ(describe(m.tick(t0 + 1400ms)), "heard next 'next' high");

  PhraseMatcher errors({{"next", {"next"}}}, t0);
  // With no command pending, an error makes the restart due at once.
  errors.on_error();
  EXPECT_TRUE(errors.restart_due());

  // More than forty words restart the run.
  PhraseMatcher talk({{"next", {"next"}}}, t0);
  std::string forty_one;
  for (int i = 0; i < 41; ++i) forty_one += "word ";
  talk.on_result(forty_one, false, t0);
  EXPECT_TRUE(talk.restart_due());
}

TEST(PhraseMatch, HostileTranscriptsStayBounded) {
  std::vector<ListenCommand> commands;
  for (int i = 0; i < 16; ++i) commands.push_back({"c" + std::to_string(i), std::vector<std::string>(8, "a b c d e f")});
  PhraseMatcher m(commands, t0);
  m.on_result(std::string(1 << 20, 'a'), false, t0);
  std::string many;
  // A hundred thousand words that repeat the first five of each six-word phrase. Every possible
  // start at "a" matches five words and fails on the sixth, which makes the search as costly as it
  // can be.
  for (int i = 0; i < 20000; ++i) many += "a b c d e ";
  m.on_result(many, false, t0 + 100ms);
  EXPECT_TRUE(m.restart_due());
  EXPECT_FALSE(m.tick(t0 + 1000ms));  // thousands of unmatched words: dismissed
}

}  // namespace
}  // namespace quillora_lib::listen
