/*
 * Turns a list of spoken commands into a running listen session. `start` checks language and
 * model, builds a decoder limited to a grammar of the phrases, then opens a microphone and hands
 * both to a LinuxSession, whose capture thread pulls chunks from one and feeds the other. Calls
 * into pocketsphinx and PulseAudio go through one table of function pointers, filled on first use
 * and shared by the whole process, so its two flags have to be checked before a decoder or stream
 * is made. Each step that fails ends as a Reason, and whatever was opened before it is released by
 * its owner.
 */
#include "listen/linux_back_end.hpp"

#include <pocketsphinx.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "listen/linux_session.hpp"

namespace quillora_lib::listen {

namespace fs = std::filesystem;

// The error_code overloads make a missing or unreadable path count as not installed instead of
// throwing.
bool SpeechModel::installed() const {
  std::error_code ec;
  return fs::is_directory(acoustic, ec) && fs::is_regular_file(dictionary, ec);
}

SpeechModel default_speech_model() {
  const fs::path root = "/usr/share/pocketsphinx/model/en-us";
  return {root / "en-us", root / "cmudict-en-us.dict"};
}

bool english(const std::string& lang) {
  // Without a separator find_first_of gives npos and the whole string is taken. So "en-GB",
  // "EN_us" and "en" pass, while "eng" (three letters) and an empty string do not.
  std::string first = lang.substr(0, lang.find_first_of("-_"));
  return first.size() == 2 && (first[0] == 'e' || first[0] == 'E') && (first[1] == 'n' || first[1] == 'N');
}

namespace {

// The recogniser's and the sound server's libraries are opened on the first
// listen, not linked: with their own dependencies (linear algebra, Fortran and
// audio codec libraries) they are a sixth of what the loader otherwise binds
// before the window can start, for a feature most sessions never use.
struct VoiceLibraries {
  // decltype only names the type and does not evaluate the function, so these fields match the
  // headers' signatures without making the program link to the libraries.
  decltype(&::err_set_logfp) err_set_logfp = nullptr;
  decltype(&::cmd_ln_init) cmd_ln_init = nullptr;
  decltype(&::cmd_ln_free_r) cmd_ln_free_r = nullptr;
  decltype(&::ckd_free) ckd_free = nullptr;
  decltype(&::ps_args) ps_args = nullptr;
  decltype(&::ps_init) ps_init = nullptr;
  decltype(&::ps_free) ps_free = nullptr;
  decltype(&::ps_lookup_word) ps_lookup_word = nullptr;
  decltype(&::ps_set_jsgf_string) ps_set_jsgf_string = nullptr;
  decltype(&::ps_set_search) ps_set_search = nullptr;
  decltype(&::ps_start_utt) ps_start_utt = nullptr;
  decltype(&::ps_process_raw) ps_process_raw = nullptr;
  decltype(&::ps_end_utt) ps_end_utt = nullptr;
  decltype(&::ps_get_in_speech) ps_get_in_speech = nullptr;
  decltype(&::ps_get_hyp) ps_get_hyp = nullptr;
  decltype(&::pa_simple_new) pa_simple_new = nullptr;
  decltype(&::pa_simple_read) pa_simple_read = nullptr;
  decltype(&::pa_simple_free) pa_simple_free = nullptr;
  // True only when every pointer taken from the two recogniser libraries was found. `sound` is
  // separate, so a decoder can still be opened where the sound library is absent.
  bool recogniser = false;
  bool sound = false;
};

// F is deduced from the field passed in, so the symbol is cast to exactly that field's type. A
// library that did not open gives a null pointer and false, the same as a missing symbol.
template <typename F>
bool bind(void* library, const char* name, F& function) {
  function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  return function != nullptr;
}

// Opened once, on first use, and kept for the life of the process.
const VoiceLibraries& voice_libraries() {
  // The initialiser of a local static runs once even when several threads arrive together. A
  // failed load is remembered too: installing a library later has no effect until the program is
  // restarted.
  static const VoiceLibraries libraries = [] {
    VoiceLibraries l;
    // RTLD_NOW resolves the symbols here, so an unmet dependency shows up as a failed open and not
    // in the middle of a session. RTLD_LOCAL keeps the library's names from being used to resolve
    // those of libraries loaded later.
    void* sphinx = dlopen("libpocketsphinx.so.3", RTLD_NOW | RTLD_LOCAL);
    void* base = dlopen("libsphinxbase.so.3", RTLD_NOW | RTLD_LOCAL);
    // The single & is deliberate in effect: unlike &&, it evaluates every bind, so each pointer is
    // set or nulled even after one has failed.
    l.recogniser = bind(base, "err_set_logfp", l.err_set_logfp) & bind(base, "cmd_ln_init", l.cmd_ln_init) &
                   bind(base, "cmd_ln_free_r", l.cmd_ln_free_r) & bind(base, "ckd_free", l.ckd_free) &
                   bind(sphinx, "ps_args", l.ps_args) & bind(sphinx, "ps_init", l.ps_init) &
                   bind(sphinx, "ps_free", l.ps_free) & bind(sphinx, "ps_lookup_word", l.ps_lookup_word) &
                   bind(sphinx, "ps_set_jsgf_string", l.ps_set_jsgf_string) &
                   bind(sphinx, "ps_set_search", l.ps_set_search) & bind(sphinx, "ps_start_utt", l.ps_start_utt) &
                   bind(sphinx, "ps_process_raw", l.ps_process_raw) & bind(sphinx, "ps_end_utt", l.ps_end_utt) &
                   bind(sphinx, "ps_get_in_speech", l.ps_get_in_speech) & bind(sphinx, "ps_get_hyp", l.ps_get_hyp);
    void* pulse = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    l.sound = bind(pulse, "pa_simple_new", l.pa_simple_new) & bind(pulse, "pa_simple_read", l.pa_simple_read) &
              bind(pulse, "pa_simple_free", l.pa_simple_free);
    if (!l.recogniser) std::fprintf(stderr, "[quillora] the speech recogniser's library could not be opened\n");
    if (!l.sound) std::fprintf(stderr, "[quillora] the sound server's library could not be opened\n");
    return l;
  }();
  return libraries;
}

// Owns both the configuration and the decoder. It calls through the table without checking it, so
// one may be built only after `recogniser` was found true. The decoder is freed before the
// configuration it was made from.
class SphinxDecoder : public Decoder {
 public:
  SphinxDecoder(cmd_ln_t* config, ps_decoder_t* decoder) : config_(config), decoder_(decoder) {}
  ~SphinxDecoder() override {
    voice_libraries().ps_free(decoder_);
    voice_libraries().cmd_ln_free_r(config_);
  }
  bool begin_utterance() override { return voice_libraries().ps_start_utt(decoder_) >= 0; }
  bool feed(const std::int16_t* samples, std::size_t count) override {
    // The two FALSE arguments ask for the search to run as the sound arrives, and say that this
    // chunk is not the whole utterance.
    return voice_libraries().ps_process_raw(decoder_, samples, count, FALSE, FALSE) >= 0;
  }
  bool end_utterance() override { return voice_libraries().ps_end_utt(decoder_) >= 0; }
  bool in_speech() override { return voice_libraries().ps_get_in_speech(decoder_) != 0; }
  std::string hypothesis() override {
    // The result is null while nothing has been recognised, which becomes an empty string. The
    // text belongs to the decoder, so it is copied out at once.
    const char* words = voice_libraries().ps_get_hyp(decoder_, nullptr);
    return words ? words : "";
  }

 private:
  cmd_ln_t* config_;
  ps_decoder_t* decoder_;
};

// Owns the stream. A read blocks until the whole chunk has been filled, and a false result makes
// the capture thread stop, after which the supervisor ends the session with NoMic.
class PulseMicrophone : public Microphone {
 public:
  explicit PulseMicrophone(pa_simple* stream) : stream_(stream) {}
  ~PulseMicrophone() override { voice_libraries().pa_simple_free(stream_); }
  bool read(std::vector<std::int16_t>& out) override {
    out.resize(kChunkSamples);
    int error = 0;
    return voice_libraries().pa_simple_read(stream_, out.data(), out.size() * sizeof(std::int16_t), &error) >= 0;
  }

 private:
  pa_simple* stream_;
};

class WavMicrophone : public Microphone {
 public:
  explicit WavMicrophone(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
  bool read(std::vector<std::int16_t>& out) override {
    // Filling with zeros first means that a short last chunk, and every chunk after it, ends in
    // silence.
    out.assign(kChunkSamples, 0);
    // For 4000 samples and chunks of 1600, n is 1600, 1600, 800 and then 0 for good. `at_`
    // therefore stops at the size and the copy stays within the vector.
    std::size_t n = std::min(kChunkSamples, samples_.size() - std::min(at_, samples_.size()));
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), n, out.begin());
    at_ += n;
    // Real time, like a microphone: the phrase matcher's timing depends on it.
    next_ += std::chrono::milliseconds(100);
    // The deadline advances in fixed steps from construction, so time spent between reads does not
    // add up as drift. A late reader gets its next chunks without waiting until it has caught up.
    std::this_thread::sleep_until(next_);
    return true;
  }

 private:
  std::vector<std::int16_t> samples_;
  std::size_t at_ = 0;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// The bytes 80 3E 00 00 give 0x3E80, or 16000. The casts to unsigned keep a byte of 0x80 or more
// from being sign-extended over the others.
std::uint32_t le32(const char* p) {
  return static_cast<std::uint8_t>(p[0]) | static_cast<std::uint8_t>(p[1]) << 8 |
         static_cast<std::uint8_t>(p[2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[3])) << 24;
}
std::uint16_t le16(const char* p) { return static_cast<std::uint16_t>(le32(p) & 0xffff); }

}  // namespace

std::unique_ptr<Microphone> wav_microphone(const std::string& path) {
  // A size in the file is checked against this before memory is allocated for it. 64 MiB is about
  // 35 minutes of 16 kHz mono 16-bit sound.
  constexpr std::uint32_t kMaxBytes = 64u * 1024 * 1024;
  std::ifstream in(path, std::ios::binary);
  char header[12];
  if (!in.read(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return nullptr;
  // Stays false until a suitable "fmt " chunk is seen, so a "data" chunk that comes first is
  // refused.
  bool format_ok = false;
  // The sound has to be found within the first 64 chunks, which bounds the work on a file made of
  // many tiny ones.
  for (int chunks = 0; chunks < 64; ++chunks) {
    char chunk[8];
    if (!in.read(chunk, 8)) return nullptr;
    std::uint32_t size = le32(chunk + 4);
    if (size > kMaxBytes) return nullptr;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      std::string fmt(size, '\0');
      if (size < 16 || !in.read(fmt.data(), size)) return nullptr;
      // Format tag 1 is plain PCM. Nothing later converts the samples, so any other encoding,
      // channel count, rate or width has to be turned away here.
      format_ok = le16(fmt.data()) == 1 && le16(fmt.data() + 2) == 1 && le32(fmt.data() + 4) == kSampleRate &&
                  le16(fmt.data() + 14) == 16;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format_ok) return nullptr;
      // An odd last byte is dropped. An empty chunk is accepted and plays as silence, but one
      // shorter than its stated size fails the read.
      std::vector<std::int16_t> samples(size / 2);
      if (!in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2)))
        return nullptr;
      return std::make_unique<WavMicrophone>(std::move(samples));
    } else {
      // RIFF chunks are padded to an even length and the padding is not counted in the size: a
      // chunk of 5 bytes is skipped as 6.
      in.seekg(size + (size & 1), std::ios::cur);
    }
    // The "fmt " branch read exactly `size` bytes, so its padding is still to be skipped. The
    // branch for other chunks has already done so.
    if (size & 1 && std::memcmp(chunk, "fmt ", 4) == 0) in.seekg(1, std::ios::cur);
  }
  return nullptr;
}

std::variant<std::unique_ptr<Decoder>, Reason> open_decoder(const SpeechModel& model,
                                                            const std::vector<ListenCommand>& commands) {
  // Tested before the table is touched, so a computer without the model does not load the
  // libraries.
  if (!model.installed()) return Reason::Unavailable;
  const VoiceLibraries& lib = voice_libraries();
  if (!lib.recogniser) return Reason::Unavailable;
  // The library's log goes to one process-wide stream. "-logfn" would open
  // a new one per decoder and close the old one under any decoder still
  // writing to it, so logging is turned off once, for all of them.
  static std::once_flag silenced;
  std::call_once(silenced, [&lib] { lib.err_set_logfp(nullptr); });
  // The option list is variadic and needs its closing nullptr. TRUE makes an unknown option an
  // error.
  cmd_ln_t* config = lib.cmd_ln_init(nullptr, lib.ps_args(), TRUE, "-hmm", model.acoustic.c_str(), "-dict",
                                 model.dictionary.c_str(), nullptr);
  if (!config) return Reason::Unavailable;
  ps_decoder_t* decoder = lib.ps_init(config);
  if (!decoder) {
    // No SphinxDecoder owns the configuration yet, so it is released by hand.
    lib.cmd_ln_free_r(config);
    return Reason::Unavailable;
  }
  // From here every return releases the decoder and configuration through `owned`; the raw pointer
  // is only borrowed.
  auto owned = std::make_unique<SphinxDecoder>(config, decoder);
  // Tells the grammar builder whether the dictionary knows a word. The pronunciation itself is not
  // needed, but the library allocates it for the caller, who has to free it.
  auto grammar = command_grammar(commands, [&lib, decoder](const std::string& word) {
    char* pronunciation = lib.ps_lookup_word(decoder, word.c_str());
    if (!pronunciation) return false;
    lib.ckd_free(pronunciation);
    return true;
  });
  // The first call stores the grammar under a name and the second makes it the active search, so
  // the two names must agree.
  if (!grammar || lib.ps_set_jsgf_string(decoder, "commands", grammar->c_str()) < 0 ||
      lib.ps_set_search(decoder, "commands") < 0)
    return Reason::Unavailable;
  return std::unique_ptr<Decoder>(std::move(owned));
}

std::variant<std::unique_ptr<Microphone>, Reason> open_microphone() {
#ifdef QUILLORA_TEST_HOOKS
  // Unset or empty means the real microphone. A file that is named but unusable ends in NoMic
  // instead of falling through to the device.
  if (const char* wav = std::getenv("QUILLORA_TEST_MIC_WAV"); wav && *wav) {
    if (auto mic = wav_microphone(wav)) return mic;
    std::fprintf(stderr, "[quillora] the test microphone's file is not 16 kHz mono 16-bit WAV\n");
    return Reason::NoMic;
  }
#endif
  const VoiceLibraries& lib = voice_libraries();
  if (!lib.sound) return Reason::NoMic;
  pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  // Fragments of 100 ms, so a read (and with it a stop) never waits longer.
  pa_buffer_attr attributes{};
  // The largest value leaves the maximum buffer length to the server.
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(kChunkSamples * sizeof(std::int16_t));
  int error = 0;
  // The null server and device names select the defaults.
  pa_simple* stream = lib.pa_simple_new(nullptr, "Quillora", PA_STREAM_RECORD, nullptr, "Voice commands", &spec, nullptr,
                                    &attributes, &error);
  if (stream) return std::unique_ptr<Microphone>(std::make_unique<PulseMicrophone>(stream));
  return error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY ? Reason::MicDenied : Reason::NoMic;
}

// Loads no library and opens no device, so `start` can still fail after an engine was returned
// here.
std::optional<Engine> LinuxBackEnd::available(const std::string& lang) {
  if (english(lang) && model_.installed()) return Engine::LinuxOnDevice;
  return std::nullopt;
}

std::variant<std::unique_ptr<ListenSession>, Reason> LinuxBackEnd::start(const std::string& lang,
                                                                          const std::vector<ListenCommand>& commands,
                                                                          Emitter emit) {
  if (!english(lang) || !model_.installed()) return Reason::LanguageMissing;
  auto decoder = open_decoder(model_, commands);
  if (auto* reason = std::get_if<Reason>(&decoder)) return *reason;
  // Opened last, so a model or grammar that fails leaves the microphone untouched.
  auto microphone = microphone_();
  if (auto* reason = std::get_if<Reason>(&microphone)) return *reason;
  // The session's constructor throws when a thread cannot start. The microphone and decoder have
  // been moved into it by then, so unwinding releases them.
  try {
    return std::unique_ptr<ListenSession>(std::make_unique<LinuxSession>(
        std::move(std::get<std::unique_ptr<Microphone>>(microphone)),
        std::move(std::get<std::unique_ptr<Decoder>>(decoder)), commands, std::move(emit)));
  } catch (const std::system_error&) {
    return Reason::Unavailable;
  }
}

}  // namespace quillora_lib::listen
