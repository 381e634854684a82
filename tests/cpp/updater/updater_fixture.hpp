#pragma once
// A stand-in update service on 127.0.0.1 and an update component configured
// to ask it, for the check and command tests.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.hpp"
#include "updater/updater.hpp"

namespace quillora_test {

// Release documents in the dynamic form for this platform.
inline std::string release_json(const std::string& version, const std::string& extra = "") {
  return R"({"version":")" + version + R"(","url":"https://downloads.example/q.tar.gz","signature":"c2ln")" +
         extra + "}";
}

// The update component's state with `endpoints` (plain http allowed) and the
// program installed under /opt/quillora.
inline std::shared_ptr<quillora_lib::updater::UpdaterState> updater_state(const std::vector<std::string>& endpoints,
                                                                          const std::string& version = "1.0.2") {
  using namespace quillora_lib;
  Json section{{"endpoints", endpoints}, {"pubkey", "KEY"}, {"dangerousInsecureTransportProtocol", true}};
  auto state = updater::make_updater_state(section, *config::parse_semver(version),
                                           std::string("/opt/quillora/bin/quillora"));
  if (auto* e = std::get_if<updater::Error>(&state)) ADD_FAILURE() << e->text();
  return std::get<std::shared_ptr<updater::UpdaterState>>(state);
}

// Records what each request asked for.
struct Asked {
  std::mutex mutex;
  std::vector<std::string> targets;  // path and query as sent, not decoded
  std::vector<httplib::Headers> headers;
  void add(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    targets.push_back(req.target);
    headers.push_back(req.headers);
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return targets.size();
  }
};

inline std::string base_of(LoopbackServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }

// A port nothing listens on.
inline std::string refused_base() {
  LoopbackServer closed;
  int port = closed.port();
  closed.stop();
  return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace quillora_test
