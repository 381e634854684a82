/*
 * Runs an HTTP server on a thread of its own for as long as the object lives; tests add handlers
 * through server() and connect to endpoint().
 */
#pragma once
// A stand-in for one of the maker's services on 127.0.0.1 with a free port.
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/endpoint.hpp"

namespace quillora_test {

class LoopbackServer {
 public:
  LoopbackServer() {
    // Bound before the thread starts, so the port is already known when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() { stop(); }
  void stop() {
    server_.stop();
    // Lets a test stop the server early; the destructor's second call then finds nothing to join.
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  quillora_lib::http::Endpoint endpoint() const {
    return *quillora_lib::http::Endpoint::parse("http://127.0.0.1:" + std::to_string(port_));
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

#ifdef QUILLORA_TEST_HOOKS
inline constexpr bool kLoopback = true;
#else
inline constexpr bool kLoopback = false;
#endif

}  // namespace quillora_test

// The skip returns from the function it stands in, so use it directly in the test's body.
#define NEEDS_LOOPBACK() \
  if (!quillora_test::kLoopback) GTEST_SKIP() << "loopback endpoints exist only in test-hook builds"
