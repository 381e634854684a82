/*
 * Connects the areas' commands to the one dispatcher and hands them what they need from the
 * AppContext, such as states, events, paths and dialogs. register_commands creates the network
 * worker pool before the areas that share it, fetches the states that register_app_states put in
 * place, adds the speech and listening states itself, and returns the objects the commands go on
 * using. Two groups depend on the context: file commands need dialogs, and test commands need a
 * test host.
 */
#include "app/commands.hpp"

#include "ai/commands.hpp"
#include "api/commands.hpp"
#include "face/commands.hpp"
#include "lib/capability.hpp"
#include "files/file_commands.hpp"
#include "files/instance_alive.hpp"
#include "fonts/commands.hpp"
#include "lifecycle/commands.hpp"
#include "lib/test_commands.hpp"
#include "ocr/commands.hpp"
#include "store_download/commands.hpp"
#include "subject/commands.hpp"
#include "listen/linux_back_end.hpp"
#include "plugins/boot_facts.hpp"
#include "listen/sessions.hpp"
#include "speech/speech.hpp"
#include "system_fonts/commands.hpp"
#include "updater/commands.hpp"
#include "voice_model/voice_model.hpp"

namespace quillora_lib {

void register_shell_commands(Dispatcher& dispatcher, AppContext&) {
  dispatcher.add("platform_info", CommandMode::Sync,
                 [](const CommandRequest&) { return CommandReply::value(plugins::platform_info_answer()); });
}

std::unique_ptr<CommandAreas> register_commands(Dispatcher& dispatcher, AppContext& context) {
  auto areas = std::make_unique<CommandAreas>();
  // The shell's own services ("plugin:…") are registered by the shell, which
  // implements their window, dialog and opener parts.
  // The application's commands, by area.
  register_shell_commands(dispatcher, context);
  // A context without lifecycle services still gets these commands, with a default-constructed
  // LifecycleServices in their place.
  register_lifecycle_commands(dispatcher, context.states,
                              context.lifecycle ? *context.lifecycle : LifecycleServices{});
  // Every relay to the outside (api, fonts, store, updates) waits on the
  // network with a deadline of its own, on these threads: a slow server
  // never holds up a file command.
  areas->web_calls = std::make_unique<WorkerPool>(api::kWebCallThreads);
  // The same pool goes by reference to the fonts, store download and updater commands below, so it
  // has to exist before the first of them is registered.
  api::register_api_commands(dispatcher, *areas->web_calls);
  {
    auto resource_dir = context.lifecycle ? context.lifecycle->resource_dir : nullptr;
    // One environment serves the four image-model areas, and the voice model takes its resource
    // folder from it too. Without lifecycle services it is built from a null resource_dir.
    auto env = subject::default_model_environment(resource_dir, &context.events);
    subject::register_subject_commands(dispatcher, context.states.get<subject::SubjectState>(), env);
    face::register_face_commands(dispatcher, context.states.get<face::FaceState>(), env);
    ai::register_ai_commands(dispatcher, context.states.get<ai::AiState>(), env);
    ocr::register_ocr_commands(dispatcher, context.states.get<ocr::OcrState>(), env);
    voice_model::register_voice_model_commands(dispatcher, env.resource_folder);
  }
  system_fonts::register_system_fonts_commands(
      dispatcher, system_fonts::font_scans_of(std::make_shared<platform::LinuxPlatform>()));
  fonts::register_fonts_commands(dispatcher, *areas->web_calls);
  // Managed, so that the shell can end both when the page that started them goes.
  auto speech_state = std::make_shared<speech::SpeechState>(speech::espeak_synthesizer());
  auto listen_sessions =
      std::make_shared<listen::ListenSessions>(std::make_shared<listen::LinuxBackEnd>(), &context.events);
  // The container and the commands below share the same two instances, so ending a session through
  // the managed state affects what the commands see.
  context.states.manage(speech_state);
  context.states.manage(listen_sessions);
  speech::register_speech_commands(dispatcher, speech_state);
  listen::register_listen_commands(dispatcher, listen_sessions);
  store_download::register_store_download_commands(
      dispatcher, *areas->web_calls, std::make_shared<store_download::StoreContext>(
                      store_download::StoreSettings{store_download::default_store_endpoint(), context.paths.local_data_dir},
                      context.events));
  updater::register_updater_commands(dispatcher, context.states, *areas->web_calls, context.channels);
  if (context.dialogs) {
    // Created before its commands are registered, because they take it by reference. When there
    // are no dialogs, areas->files stays null.
    areas->files = std::make_unique<files::FilesContext>(files::FilesRoots::from_paths(context.paths), *context.dialogs,
                                                         &context.file_scope, context.capability);
    files::register_file_commands(dispatcher, *areas->files, context.states);
  }
  files::register_instance_alive_commands(dispatcher, context.paths.local_data_dir, context.states);
  if (context.test_host) register_test_commands(dispatcher, *context.test_host, context);
  // The caller must keep this result for as long as commands can run: dropping it destroys the
  // worker pool and the files context they refer to.
  return areas;
}

}  // namespace quillora_lib
