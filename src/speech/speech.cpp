/*
 * Speaks text by running one espeak-ng process per phrase and polling until it exits. The
 * speech_speak command checks its arguments, takes a generation number and calls
 * SpeechState::speak(), which starts the phrase through the synthesizer and stops it once that
 * number is no longer current. A mutex held for the whole phrase keeps two from sounding together.
 * Voices come from the output of a separate espeak-ng run, read to the end and parsed by column.
 */
#include "speech/speech.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace quillora_lib::speech {

namespace {

using Clock = std::chrono::steady_clock;

// Scaled by the rate factor for the -s option: 2.0 gives 350 words a minute, and 0.5 gives 87.5,
// rounded to 88.
constexpr double kNormalWordsPerMinute = 175;
// How long speak() waits for an utterance it has not yet seen speaking before it reports it as
// done.
constexpr std::chrono::milliseconds kNeverStarted{1500};

// Counts the characters of UTF-8 text by leaving out continuation bytes (10xxxxxx): "é" is the
// bytes c3 a9 and counts as one.
std::size_t scalar_count(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++n;
  return n;
}

// Empty text counts as blank too. The unsigned char matters, as isspace is undefined for negative
// values.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The program's full path, found before forking: the child only execs.
std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::stringstream in(dirs);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    // An empty PATH entry traditionally means the current folder; it is skipped here.
    if (dir.empty()) continue;
    std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return std::nullopt;
}

// Plain numbers with no clean-up of their own: whoever receives a Child must close its descriptors
// and wait for its pid.
struct Child {
  pid_t pid = -1;
  int input = -1;   // its standard input, or -1
  int output = -1;  // its standard output, or -1
};

// Forks and execs `argv` (no shell); the child dies with the program.
std::optional<Child> spawn(const std::vector<std::string>& argv, bool with_input, bool with_output) {
  auto program = find_program(argv.at(0));
  if (!program) return std::nullopt;
  // O_CLOEXEC keeps these ends out of other programs started meanwhile, where an open copy would
  // hold back end-of-file. The dup2 copies made in the child lack the flag and so survive the
  // exec.
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  if (with_input && ::pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
  if (with_output && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    if (with_input) ::close(in_pipe[0]), ::close(in_pipe[1]);
    return std::nullopt;
  }
  // Built before the fork, because a child forked from a threaded process must not allocate memory
  // before it execs. The pointers borrow from `argv`.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Covers a parent that died before prctl took effect, when no death signal would come any
    // more.
    if (::getppid() != parent) ::_exit(127);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(with_input ? in_pipe[0] : null, 0);
    ::dup2(with_output ? out_pipe[1] : null, 1);
    ::dup2(null, 2);
    ::execv(program->c_str(), args.data());
    ::_exit(127);
  }
  if (with_input) ::close(in_pipe[0]);
  // Were this copy of the writing end left open, run_for_output() would never see the end of the
  // output.
  if (with_output) ::close(out_pipe[1]);
  if (pid < 0) {
    if (with_input) ::close(in_pipe[1]);
    if (with_output) ::close(out_pipe[0]);
    return std::nullopt;
  }
  return Child{pid, with_input ? in_pipe[1] : -1, with_output ? out_pipe[0] : -1};
}

// Owns the child process. A pid_ of -1 means it has been reaped; from then on the number must not
// be signalled, since the system may give it to another process.
class EspeakUtterance : public Utterance {
 public:
  explicit EspeakUtterance(pid_t pid) : pid_(pid) {}
  ~EspeakUtterance() override { stop(); }
  bool speaking() override {
    if (pid_ < 0) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended,
    // which also reaps it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ >= 0;
  }
  void stop() override {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Collects the child's output until it ends or passes `cap`; the last read may take the result
// slightly over. The child is killed before the wait, so one cut off at the cap cannot block it.
// The exit status is ignored, and nullopt means the child could not be started.
std::optional<std::string> run_for_output(const std::vector<std::string>& argv, std::size_t cap) {
  auto child = spawn(argv, false, true);
  if (!child) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(child->output, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > cap) break;
  }
  ::close(child->output);
  ::kill(child->pid, SIGKILL);
  int status = 0;
  ::waitpid(child->pid, &status, 0);
  return out;
}

}  // namespace

// Gives the usable rate as a double, or the reason for refusal as a string. Lengths are counted in
// characters, not bytes.
std::variant<double, std::string> check_request(const std::string& text, const std::optional<std::string>& voice,
                                                double rate) {
  if (blank(text)) return std::string("nothing to say");
  if (scalar_count(text) > 4000) return std::string("phrase too long");
  // A NUL is refused because the voice may become a command-line argument, which would end there.
  if (voice && (voice->empty() || scalar_count(*voice) > 512 || voice->find('\0') != std::string::npos))
    return std::string("bad voice id");
  // Must come before the clamp, which would let NaN through unchanged. Finite rates are adjusted,
  // not refused: 3.0 becomes 2.0.
  if (!std::isfinite(rate)) return std::string("bad rate");
  return std::clamp(rate, 0.5, 2.0);
}

std::vector<SpeechVoice> parse_voice_list(const std::string& listing) {
  // Columns: Pty Language Age/Gender VoiceName File Other Languages
  std::vector<SpeechVoice> voices;
  std::stringstream in(listing);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    std::stringstream fields(line);
    std::string priority, lang, gender, name, file;
    // Blank lines and lines with fewer than five columns are skipped.
    if (!(fields >> priority >> lang >> gender >> name >> file)) continue;
    std::replace(lang.begin(), lang.end(), '_', '-');
    std::replace(name.begin(), name.end(), '_', ' ');
    // The language code doubles as the voice's id, so "en_US" is listed, and later matched, as
    // "en-US".
    voices.push_back({lang, name, lang});
  }
  return voices;
}

const char* outcome_word(Outcome outcome) { return outcome == Outcome::Done ? "done" : "stopped"; }

std::variant<Outcome, CommandError> SpeechState::speak(std::uint64_t generation, const std::string& text,
                                                       const std::optional<std::string>& voice, double factor) {
  // Later calls wait here until the current phrase ends. The generation is checked only after
  // that, so a phrase overtaken while waiting never starts.
  std::lock_guard<std::mutex> hold(speaking_);
  if (!current(generation)) return Outcome::Stopped;
  auto utterance = synthesizer_(text, voice, std::isfinite(factor) ? std::clamp(factor, 0.5, 2.0) : 1.0);
  if (!utterance)
    return CommandError(CommandError::Kind::Unavailable, "unavailable: the system voice refused the text");
  const auto started = Clock::now();
  bool seen_speaking = false;
  for (;;) {
    // This pause also sets how quickly a stop is noticed: within about one poll interval.
    std::this_thread::sleep_for(poll_);
    if (!current(generation)) {
      utterance->stop();
      return Outcome::Stopped;
    }
    if (utterance->speaking()) {
      seen_speaking = true;
      continue;
    }
    // Not speaking can mean finished or not yet begun. Once speech has been seen it means
    // finished; until then the utterance gets 1500 ms to begin.
    if (seen_speaking || Clock::now() - started >= kNeverStarted) return Outcome::Done;
  }
}

std::variant<std::vector<SpeechVoice>, CommandError> system_voices() {
  auto listing = run_for_output({"espeak-ng", "--voices"}, 1 << 20);
  if (!listing) return CommandError(CommandError::Kind::Unavailable, "no system voices: espeak-ng is not installed");
  return parse_voice_list(*listing);
}

// The returned function gives null when the child cannot be started or fed, which speak() reports
// as Unavailable.
Synthesizer espeak_synthesizer() {
  return [](const std::string& text, const std::optional<std::string>& voice,
            double factor) -> std::unique_ptr<Utterance> {
    std::vector<std::string> argv = {"espeak-ng", "-s", std::to_string(std::lround(kNormalWordsPerMinute * factor)),
                                     "-a", "100"};
    // An unknown voice speaks with the default one.
    if (voice) {
      // Lists the voices anew for each phrase that names one, so only an id found in that list
      // reaches the command line.
      auto voices = system_voices();
      if (auto* list = std::get_if<std::vector<SpeechVoice>>(&voices))
        if (std::any_of(list->begin(), list->end(), [&](const SpeechVoice& v) { return v.id == *voice; }))
          argv.insert(argv.end(), {"-v", *voice});
    }
#ifdef QUILLORA_TEST_HOOKS
    // Test builds can send each utterance to a WAV file instead of the speakers.
    if (const char* wav = std::getenv("QUILLORA_TEST_SPEECH_WAV"); wav && *wav) argv.insert(argv.end(), {"-w", wav});
#endif
    argv.push_back("--stdin");
    auto child = spawn(argv, true, false);
    if (!child) return nullptr;
    // The text is plain text on standard input: never options, never markup.
    bool written = write_all(child->input, text + "\n");
    ::close(child->input);
    // Takes over the process before the write result is checked, so after a failed write the
    // destructor still kills and reaps it.
    auto utterance = std::make_unique<EspeakUtterance>(child->pid);
    if (!written) return nullptr;
    return utterance;
  };
}

// Each handler that captures `state` shares its ownership, so it lives as long as they do.
void register_speech_commands(Dispatcher& dispatcher, std::shared_ptr<SpeechState> state) {
  dispatcher.add("speech_voices", CommandMode::Async, [](const CommandRequest&) {
    auto voices = system_voices();
    if (auto* error = std::get_if<CommandError>(&voices)) return CommandReply::failure(error->to_json());
    Json list = Json::array();
    for (const auto& v : std::get<std::vector<SpeechVoice>>(voices))
      list.push_back(Json{{"id", v.id}, {"name", v.name}, {"lang", v.lang}});
    return CommandReply::value(std::move(list));
  });
  dispatcher.add("speech_speak", CommandMode::Async, [state](const CommandRequest& request) {
    const std::string text = arg_string(request, "text");
    const std::optional<std::string> voice = arg_optional_string(request, "voice");
    const double rate = arg_number(request, "rate");
    auto checked = check_request(text, voice, rate);
    if (auto* why = std::get_if<std::string>(&checked))
      return CommandReply::failure(CommandError(CommandError::Kind::Invalid, *why).to_json());
    // Taken before speak() waits for its lock, so the number reflects when the request came in,
    // not when its turn to speak arrived.
    const std::uint64_t generation = state->next_generation();
    auto outcome = state->speak(generation, text, voice, std::get<double>(checked));
    if (auto* error = std::get_if<CommandError>(&outcome)) return CommandReply::failure(error->to_json());
    // A stopped phrase is a normal reply, "stopped", and not a failure.
    return CommandReply::value(Json(outcome_word(std::get<Outcome>(outcome))));
  });
  dispatcher.add("speech_stop", CommandMode::Sync, [state](const CommandRequest&) {
    state->stop();
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::speech
