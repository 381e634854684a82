#pragma once
// Recognition on Linux: pocketsphinx with Debian's English model, limited to
// a grammar of the session's phrases, listening to the default microphone
// through PulseAudio. Nothing leaves the computer.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "listen/recognizer.hpp"

namespace quillora_lib::listen {

// Where the English acoustic model and dictionary are installed.
struct SpeechModel {
  std::filesystem::path acoustic;    // a folder
  std::filesystem::path dictionary;  // a file
  bool installed() const;
};
SpeechModel default_speech_model();

// A language whose first subtag is "en", in any letter case.
bool english(const std::string& lang);

// pocketsphinx with the session's grammar: "unavailable" when the model
// can't be loaded or no phrase is usable.
std::variant<std::unique_ptr<Decoder>, Reason> open_decoder(const SpeechModel& model,
                                                            const std::vector<ListenCommand>& commands);

// The default microphone at 16 kHz mono: "noMic" without a sound server or
// input device, "micDenied" when access is refused. In builds with test
// hooks, QUILLORA_TEST_MIC_WAV names a 16 kHz mono 16-bit WAV file played in
// real time (then silence) instead.
std::variant<std::unique_ptr<Microphone>, Reason> open_microphone();

// A 16 kHz mono 16-bit WAV file as the microphone, in real time, then silence
// for as long as the session runs. Nothing when the file is not such a file.
std::unique_ptr<Microphone> wav_microphone(const std::string& path);

class LinuxBackEnd : public ListenBackEnd {
 public:
  using MicrophoneOpener = std::function<std::variant<std::unique_ptr<Microphone>, Reason>()>;
  explicit LinuxBackEnd(SpeechModel model = default_speech_model(), MicrophoneOpener microphone = open_microphone)
      : model_(std::move(model)), microphone_(std::move(microphone)) {}

  std::optional<Engine> available(const std::string& lang) override;
  std::variant<std::unique_ptr<ListenSession>, Reason> start(const std::string& lang,
                                                              const std::vector<ListenCommand>& commands,
                                                              Emitter emit) override;

 private:
  SpeechModel model_;
  MicrophoneOpener microphone_;
};

}  // namespace quillora_lib::listen
