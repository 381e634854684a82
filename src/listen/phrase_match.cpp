/*
 * Finds spoken commands in a transcript that grows and is revised. Transcript and phrases pass
 * through the same `normalise`, so matching is a plain comparison of word lists. `on_result` looks
 * for a command past the words already used and holds it as pending; `tick` reports it once it has
 * been stable, or reports a miss for a few leftover words. Both work with word positions in the
 * current run's transcript, so the caller must call `restarted` when that transcript starts again
 * from empty.
 */
#include "listen/phrase_match.hpp"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace quillora_lib::listen {

namespace {

// Decodes UTF-8; an invalid byte stands for itself as U+FFFD.
std::u32string decode(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the length; 0 marks a byte that cannot start a
    // character. C3 A9 has length 2 and starts as 3, then (3 << 6) | 0x29 gives U+00E9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = len > 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Surrogates and values above U+10FFFF are not characters. Moving on by a single byte lets a
    // valid character right after the bad byte still be read.
    if (!ok || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The reverse of `decode`: U+00E9 becomes C3 A9. Six bits go into each continuation byte.
void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// Unicode character classes from the C library's UTF-8 locale, held in a
// locale object of our own so the process locale is never touched.
locale_t unicode_locale() {
  static const locale_t loc = [] {
    // Where C.UTF-8 is missing, the plain C locale is used and fewer characters count as letters.
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

bool is_space(char32_t c) { return iswspace_l(static_cast<wint_t>(c), unicode_locale()) != 0; }
bool is_kept(char32_t c) { return c == U'\'' || iswalnum_l(static_cast<wint_t>(c), unicode_locale()) != 0; }

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out.push_back(' ');
    out += w;
  }
  return out;
}

}  // namespace

const char* confidence_word(Confidence confidence) {
  switch (confidence) {
    case Confidence::High: return "high";
    case Confidence::Medium: return "medium";
    case Confidence::Low: return "low";
  }
  return "low";
}

std::vector<std::string> normalise(const std::string& text) {
  const std::u32string cps = decode(text);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < cps.size()) {
    while (i < cps.size() && is_space(cps[i])) ++i;
    std::size_t begin = i;
    while (i < cps.size() && !is_space(cps[i])) ++i;
    std::size_t end = i;
    while (begin < end && !is_kept(cps[begin])) ++begin;
    while (end > begin && !is_kept(cps[end - 1])) --end;
    // A token of punctuation alone, such as "--", leaves no word. Marks inside a word stay:
    // "Re-do!" becomes "re-do".
    if (begin == end) continue;
    std::string word;
    for (std::size_t k = begin; k < end; ++k)
      encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(cps[k]), unicode_locale())), word);
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<Match> find_command(const std::vector<std::string>& words, std::size_t first,
                                  const std::vector<ListenCommand>& commands) {
  struct Candidate {
    // Points into `commands`, which outlives the candidates; the match copies the id.
    const std::string* id;
    std::vector<std::string> words;
  };
  std::vector<Candidate> candidates;
  for (const auto& command : commands)
    for (const auto& phrase : command.phrases) {
      auto phrase_words = normalise(phrase);
      // A phrase without words would match at every position, so it is left out.
      if (!phrase_words.empty()) candidates.push_back({&command.id, std::move(phrase_words)});
    }
  // Longest first makes "next row" win over "next" at the same position, and stability keeps the
  // given order between equal lengths.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.words.size() > b.words.size(); });
  for (std::size_t p = first; p < words.size(); ++p)
    for (const auto& c : candidates) {
      // `p` is below the size, so the subtraction cannot wrap. The check is needed because
      // std::equal, given one start for the second range, does not look for its end.
      if (c.words.size() > words.size() - p) continue;
      if (std::equal(c.words.begin(), c.words.end(), words.begin() + static_cast<std::ptrdiff_t>(p)))
        return Match{*c.id, join(c.words), p + c.words.size()};
    }
  return std::nullopt;
}

PhraseMatcher::PhraseMatcher(std::vector<ListenCommand> commands, Clock::time_point started)
    : commands_(std::move(commands)), last_change_(started) {}

void PhraseMatcher::on_result(const std::string& transcript, bool final, Clock::time_point now) {
  std::vector<std::string> words = normalise(transcript);
  // Only a changed word count restarts the wait for a miss; a word replaced by another does not.
  if (words.size() != words_.size()) last_change_ = now;
  // The recognizer revised what it heard: the revised words may match again.
  if (words.size() < consumed_) consumed_ = words.size();
  // Starting at `consumed_` keeps a command already taken from matching again each time the
  // transcript grows.
  if (auto match = find_command(words, consumed_, commands_)) {
    const std::size_t length = normalise(match->phrase).size();
    // For "please next row" with nothing consumed and the phrase "next row", end is 3 and length
    // 2, so start is 1 and one word was skipped. A newer match replaces a pending one not yet
    // reported.
    Pending p{match->id, match->phrase, now, match->end - length, match->end, 0};
    p.skipped = p.start - consumed_;
    pending_ = std::move(p);
    consumed_ = match->end;
  } else if (pending_ && pending_->end < words.size()) {
    // More words followed the command: report it at the next tick.
    pending_->at = now - kStable;
  }
  words_ = std::move(words);
  // Only a request: `restart_due` holds it back while a command is pending.
  if (final || words_.size() > kRestartWords) restart_ = true;
}

std::optional<MatchEvent> PhraseMatcher::tick(Clock::time_point now) {
  const std::size_t count = words_.size();
  if (pending_) {
    if (now - pending_->at < kStable) return std::nullopt;
    Pending p = std::move(*pending_);
    pending_.reset();
    // A revision can leave fewer words than the command's end, and the subtraction would then
    // wrap.
    const std::size_t trailing = count > p.end ? count - p.end : 0;
    const std::size_t extra = p.skipped + trailing;
    // Words after the command are used up with it, so they are not reported later as a miss.
    consumed_ = std::max(consumed_, count);
    // The one skipped word in "please next row" gives Medium; with another word after the command
    // it would be Low.
    Confidence confidence = extra == 0 ? Confidence::High : extra == 1 ? Confidence::Medium : Confidence::Low;
    return MatchEvent{Heard{std::move(p.id), std::move(p.phrase), confidence}};
  }
  if (consumed_ < count && now - last_change_ >= kStable) {
    const std::size_t unmatched = count - consumed_;
    // Set before the count is judged, so a long stretch of talk is passed over once and not looked
    // at again.
    consumed_ = count;
    // A word or two that matched nothing is a miss; more is conversation.
    if (unmatched <= 2) return MatchEvent{std::nullopt};
  }
  return std::nullopt;
}

// The old positions mean nothing in a new transcript, so words, `consumed_` and the pending
// command are cleared together.
void PhraseMatcher::restarted(Clock::time_point now) {
  words_.clear();
  consumed_ = 0;
  pending_.reset();
  restart_ = false;
  last_change_ = now;
}

}  // namespace quillora_lib::listen
