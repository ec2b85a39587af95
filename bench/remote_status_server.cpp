// Serves the local remote on 127.0.0.1:<port> for the load script. The token
// comes from KV_REMOTE_TOKEN so that it never appears on a command line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kv/core/open_file_limit.hpp"
#include "kv/remote/local_remote_listener.hpp"

int main(int argc, char** argv) {
  const char* token = std::getenv("KV_REMOTE_TOKEN");
  if (token == nullptr || *token == '\0') {
    std::fprintf(stderr, "remote_status_server: set KV_REMOTE_TOKEN\n");
    return 2;
  }
  const int requested = argc > 1 ? std::atoi(argv[1]) : 8789;
  if (requested < 0 || requested > 65535) {
    std::fprintf(stderr, "remote_status_server: port out of range\n");
    return 2;
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before the network thread exists, so only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // As the application does at its start; the flood script starts this
  // server with a desktop session's soft limit.
  kv::OpenFileLimit::raiseToHardLimit();
  kv::LocalRemoteListener listener{std::string(token)};
  if (auto started = listener.start(static_cast<std::uint16_t>(requested)); !started) {
    std::fprintf(stderr, "remote_status_server: %s\n", started.error().message().c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(listener.port()));
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  listener.stop();
  return 0;
}
