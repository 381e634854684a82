/*
 * Turns the phrases of the listen commands into a JSGF grammar for a recognizer. Each phrase is
 * normalised and kept only if every word is plain and known; the kept phrases become one rule and
 * the known everyday words another, which gives other speech something to match besides a command.
 */
#include <functional>
#include <set>

#include "listen/recognizer.hpp"

namespace quillora_lib::listen {

namespace {

// Short everyday words that are in every English dictionary: what other
// speech is most likely heard as.
constexpr const char* kCommonWords[] = {
    "the", "a", "and", "to", "of", "it", "you", "that", "is", "was", "what", "this", "yes", "no",
    "please", "one", "two", "okay", "wait", "hello", "help", "me", "um", "uh", "so", "well", "now",
    "then", "there", "here", "on", "in", "up", "down", "right", "left", "out", "oh", "hmm", "i",
    "we", "they", "he", "she", "do", "not", "can", "just", "like", "know", "think", "good", "thanks",
};

// Admits only lower-case letters, digits and apostrophes, which keeps JSGF signs such as "|", ";"
// and "<" out of the grammar text.
bool plain_word(const std::string& word) {
  if (word.empty()) return false;
  for (unsigned char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'')) return false;
  return true;
}

// The set is sorted and free of duplicates, so equal input gives equal text: "zoom out" and "zoom
// in" become "zoom in | zoom out".
std::string alternatives(const std::set<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " | ") + item;
  return out;
}

}  // namespace

std::optional<std::string> command_grammar(const std::vector<ListenCommand>& commands,
                                           const std::function<bool(const std::string&)>& known) {
  std::set<std::string> phrases;
  for (const auto& command : commands) {
    for (const auto& phrase : command.phrases) {
      std::vector<std::string> words = normalise(phrase);
      if (words.empty()) continue;
      std::string joined;
      bool usable = true;
      for (const auto& w : words) {
        if (!plain_word(w) || !known(w)) {
          // One unusable word drops the whole phrase; keeping the rest would make a shorter phrase
          // trigger the command.
          usable = false;
          break;
        }
        joined += (joined.empty() ? "" : " ") + w;
      }
      if (usable) phrases.insert(joined);
    }
  }
  // Without a phrase the <command> rule would have no body, so there is no grammar.
  if (phrases.empty()) return std::nullopt;
  std::set<std::string> common;
  for (const char* w : kCommonWords)
    if (known(w)) common.insert(w);
  std::string grammar = "#JSGF V1.0;\ngrammar commands;\n";
  // With no known everyday word <other> would be empty, so this form leaves it out.
  if (common.empty()) return grammar + "public <utterance> = <command>;\n<command> = " + alternatives(phrases) + ";\n";
  // Accepts a command with at most one everyday word on either side, or one such word alone.
  return grammar + "public <utterance> = [<other>] <command> [<other>] | <other>;\n<command> = " +
         alternatives(phrases) + ";\n<other> = " + alternatives(common) + ";\n";
}

}  // namespace quillora_lib::listen
