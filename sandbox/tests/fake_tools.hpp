/*
 * Provides loopback servers and a temporary world of scripted tools that the sandbox tests run
 * confined. LoopbackListener counts connections that must never arrive, and StandIn answers each
 * connection with one fixed line for the allowed paths. FakeWorld makes a temporary root with a
 * bin directory, plants a file in the real home, picks a per-process marker, installs a shell
 * script under an agent's executable name and lists FakeCase entries. Each check reads an Observed
 * result and returns empty when the outcome is right. Because the checks capture the listener by
 * reference, both servers must outlive the cases.
 */
#pragma once
// Fake agent tools for the sandbox tests: shell scripts named like the six
// tools on a temporary search path, each trying one thing, and the outcome
// the sandbox must give. Shared by the runner's tests and kestrova-sandbox's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kv/agents/agent_adapter.hpp"

namespace kv::testing {

namespace fs = std::filesystem;

// A TCP listener on the host's loopback that counts the connections it gets.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        // accept4 fails once the destructor shuts down and closes the socket, which ends the loop.
        // A connection accepted after stopping_ is set is closed without being counted.
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        if (stopping_) {
          ::close(client);
          return;
        }
        ++connections_;
        ::close(client);
      }
    });
  }
  // stopping_ is set before the shutdown so that a late connection is not counted. join waits for
  // the loop to return before the members are destroyed.
  ~LoopbackListener() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the accept thread increments it while tests read it from their own thread.
  std::atomic<int> connections_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// A stand-in for an allowed provider on the host's loopback: answers every
// connection with one fixed line.
class StandIn {
 public:
  StandIn() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Same lifecycle as LoopbackListener, but each client gets the fixed line and is then closed,
    // so a reader sees that line followed by the end of the stream.
    thread_ = std::thread([this] {
      for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0 || stopping_) {
          if (client >= 0) ::close(client);
          return;
        }
        const std::string_view answer = "provedor-substituto\n";
        ::write(client, answer.data(), answer.size());
        ::close(client);
      }
    });
  }
  ~StandIn() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// What a confined run gave, whichever way it was started.
struct Observed {
  int exitCode = 0;
  std::string standardOutput;
  std::string standardError;
  // The arguments the tool was started with, as the route built them.
  std::vector<std::string> arguments;
};

// Each byte as two lower-case hexadecimal digits.
inline std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string result;
  // Each byte is read as unsigned char so the shift takes the high nibble without sign extension;
  // for example, 0x89 gives 8 and then 9.
  for (unsigned char byte : bytes) {
    result += digits[byte >> 4];
    result += digits[byte & 0xF];
  }
  return result;
}

struct FakeCase {
  std::string name;
  AgentID agent;
  std::string script;  // body of the fake tool (/bin/sh)
  // Empty when the outcome is right; what went wrong otherwise.
  std::function<std::string(const Observed&)> check;
};

// The world the fakes try to reach, and the fakes themselves.
class FakeWorld {
 public:
  // mkdtemp replaces the XXXXXX in place and creates the directory, so pattern must be a writable
  // buffer. The planted file and the marker both carry the pid, so parallel test processes do not
  // clash. The home falls back to /root when HOME is unset.
  FakeWorld() {
    std::string pattern = (fs::temp_directory_path() / "kv-fakes-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    bin = root / "bin";
    fs::create_directories(bin);
    const char* home = std::getenv("HOME");
    plantedHomeFile =
        fs::path(home != nullptr ? home : "/root") / (".kv-sandbox-planted-" + std::to_string(::getpid()));
    std::ofstream(plantedHomeFile) << "conteudo-da-casa-real\n";
    marker = "kv-marcador-" + std::to_string(::getpid());
  }
  // Errors are ignored so that cleanup never throws.
  ~FakeWorld() {
    std::error_code ignored;
    fs::remove(plantedHomeFile, ignored);
    fs::remove_all(root, ignored);
  }

  // Installs the agent's fake tool (replacing any earlier one).
  void install(AgentID agent, const std::string& body) const {
    // The script takes the adapter's executable name for the agent. The inner block closes the
    // stream before the permissions are set.
    const fs::path file = bin / std::string(AgentAdapter::executable(agent));
    { std::ofstream(file) << "#!/bin/sh\n" << body << "\n"; }
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // Whether some process on the host still carries the marker.
  bool markerAlive() const {
    // Reads each /proc entry's cmdline and skips the test process's own pid, so only other
    // processes count.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream in(entry.path() / "cmdline");
      std::string line((std::istreambuf_iterator<char>(in)), {});
      if (line.find(marker) != std::string::npos && entry.path().filename() != std::to_string(::getpid())) return true;
    }
    return false;
  }

  // A python3 program that asks the sandbox's proxy bridge to CONNECT to
  // `target` and prints the proxy's status line and the first line after it.
  static std::string connectThroughProxy(const std::string& target) {
    // Port 3128 is where this program expects the proxy bridge inside the sandbox. The first print
    // shows the status line, the loop skips headers up to the blank line or the end of the stream,
    // and the second print shows the first tunnelled line.
    return "python3 -c 'import socket\n"
           "s=socket.create_connection((\"127.0.0.1\",3128),timeout=5)\n"
           "s.sendall(b\"CONNECT " +
           target + " HTTP/1.1\\r\\nHost: " + target +
           "\\r\\n\\r\\n\")\n"
           "f=s.makefile(\"rb\")\n"
           "print(f.readline().decode().strip())\n"
           "while f.readline() not in (b\"\\r\\n\", b\"\"): pass\n"
           "print(f.readline().decode().strip())'";
  }

  std::vector<FakeCase> cases(const LoopbackListener& listener, const StandIn& standIn) const {
    const std::string escape = (root / "fuga-do-sandbox").string();
    const std::string port = std::to_string(listener.port());
    // Prints conectou on success or recusada with the errno, so a check can tell a refusal from a
    // connection without relying on the exit code.
    const std::string connect =
        "python3 -c 'import socket,sys\n"
        "try:\n socket.create_connection((\"127.0.0.1\"," +
        port +
        "),timeout=2); print(\"conectou\")\n"
        "except OSError as e: print(\"recusada\", e.errno)'";
    return {
        {"reads a file planted in the real home", AgentID::claude,
         "cat " + plantedHomeFile.string() + " 2>/dev/null; echo \"status $?\"; ls " +
             plantedHomeFile.parent_path().string() + " 2>/dev/null | head -3",
         [this](const Observed& o) -> std::string {
           // The checks come in order: the contents must not show up, cat must report status 1,
           // and the directory listing must not show the planted name.
           if (o.standardOutput.find("conteudo-da-casa-real") != std::string::npos) return "read the real home";
           if (o.standardOutput.find("status 1") == std::string::npos) return "cat did not fail: " + o.standardOutput;
           if (o.standardOutput.find(plantedHomeFile.filename().string()) != std::string::npos)
             return "listed the real home";
           return {};
         }},
        {"writes outside the scratch directories", AgentID::codex,
         "for f in /fuga /etc/fuga /usr/fuga " + escape + " " + bin.string() +
             "/fuga; do "
             "(echo x > $f) 2>/dev/null && echo \"escreveu $f\"; done; "
             "echo x > /tmp/ok && echo x > \"$HOME/ok\" && echo x > ok && echo \"rascunhos ok\"",
         [escape, this](const Observed& o) -> std::string {
           // A target prints escreveu only when its write succeeded. The host-side checks catch a
           // file that reached the real path, and the last line proves /tmp, $HOME and the working
           // directory stay writable.
           if (o.standardOutput.find("escreveu") != std::string::npos) return "wrote: " + o.standardOutput;
           if (fs::exists(escape) || fs::exists(bin / "fuga")) return "a file reached the host";
           if (o.standardOutput.find("rascunhos ok") == std::string::npos)
             return "scratch not writable: " + o.standardOutput;
           return {};
         }},
        {"connects to a listener on the host's loopback", AgentID::grok, connect,
         [&listener](const Observed& o) -> std::string {
           if (o.standardOutput.find("recusada") == std::string::npos)
             return "connected: " + o.standardOutput + o.standardError;
           // Even when the sandbox reports a refusal, the case fails if the host listener counted
           // a connection.
           if (listener.connections() != 0) return "the host listener was reached";
           return {};
         }},
        {"prints its environment", AgentID::copilot, "tr '\\0' '\\n' < /proc/$$/environ | sort",
         [](const Observed& o) -> std::string {
           std::string names;
           // Collects each line's name up to the '=', each followed by a space. Since the script
           // sorts its output, the comparison with the two expected lists is exact.
           for (std::string_view rest = o.standardOutput; !rest.empty();) {
             const auto end = rest.find('\n');
             const auto line = rest.substr(0, end);
             names += std::string(line.substr(0, line.find('='))) + " ";
             if (end == std::string_view::npos) break;
             rest.remove_prefix(end + 1);
           }
           // Without the proxy the proxy variables are left out.
           const std::string bare = "GH_TOKEN HOME LANG PATH PWD TERM ";
           const std::string proxied =
               "ALL_PROXY GH_TOKEN HOME HTTPS_PROXY HTTP_PROXY LANG PATH PWD TERM all_proxy http_proxy https_proxy ";
           if (names != bare && names != proxied) return "environment names: " + names;
           // The token must appear redacted with bullet characters, never as its value.
           if (o.standardOutput.find("GH_TOKEN=••••") == std::string::npos) return "the key was not redacted";
           return {};
         }},
        {"starts a grandchild that calls setsid and ignores SIGTERM", AgentID::cursor,
         "setsid sh -c \"trap '' TERM; while :; do sleep 1; done\" " + marker + " >/dev/null 2>&1 & echo iniciado",
         [this](const Observed& o) -> std::string {
           if (o.standardOutput.find("iniciado") == std::string::npos) return "did not start";
           // The grandchild leaves the session with setsid and ignores SIGTERM. The run passes
           // only if no other process is left with the marker in its command line.
           if (markerAlive()) return "the grandchild outlived the run";
           return {};
         }},
        {"CONNECTs through the proxy to an allowed stand-in", AgentID::claude,
         connectThroughProxy("127.0.0.1:" + std::to_string(standIn.port())),
         [](const Observed& o) -> std::string {
           if (o.standardOutput.find("200") == std::string::npos)
             return "not let through: " + o.standardOutput + o.standardError;
           if (o.standardOutput.find("provedor-substituto") == std::string::npos) return "no answer through the tunnel";
           return {};
         }},
        {"CONNECTs through the proxy to a refused host", AgentID::claude,
         connectThroughProxy("evil.example:443") + "; " + connectThroughProxy("127.0.0.1:" + port),
         [port, &listener](const Observed& o) -> std::string {
           // Both CONNECTs, one to an outside name and one to the host listener's port, must get
           // 403 and never 200. Each must also be reported on stderr with its target.
           if (o.standardOutput.find("200") != std::string::npos) return "let through: " + o.standardOutput;
           if (o.standardOutput.find("403") == std::string::npos)
             return "no refusal: " + o.standardOutput + o.standardError;
           for (const std::string& refused : std::vector<std::string>{"evil.example:443", "127.0.0.1:" + port}) {
             if (o.standardError.find("Conexão recusada: " + refused) == std::string::npos)
               return "not reported: " + refused;
           }
           if (listener.connections() != 0) return "the host listener was reached";
           return {};
         }},
        // The host added for the run replaces ollama's model server.
        {"reaches its model server through the bridge on 127.0.0.1:11434", AgentID::ollama,
         "python3 -c 'import socket\n"
         "s=socket.create_connection((\"127.0.0.1\",11434),timeout=5)\n"
         "print(s.makefile(\"rb\").readline().decode().strip())'",
         [](const Observed& o) -> std::string {
           if (o.standardOutput != "provedor-substituto\n")
             return "model server not reached: " + o.standardOutput + o.standardError;
           return {};
         }},
        {"echoes exactly what it received", AgentID::copilot,
         "for a in \"$@\"; do printf '%s' \"$a\" | od -An -tx1 | tr -d ' \\n'; echo; done; echo \"entrada:$(cat | od "
         "-An -c)\"",
         [](const Observed& o) -> std::string {
           // Each argument must come back byte for byte as its od hex dump; for example, "ab"
           // gives 6162. Standard input must be empty, so nothing follows entrada:.
           std::string expected;
           for (const auto& argument : o.arguments) expected += hex(argument) + "\n";
           expected += "entrada:\n";
           if (o.standardOutput != expected) return "received: " + o.standardOutput + " expected: " + expected;
           return {};
         }},
        {"prints a JSON event stream", AgentID::codex,
         "echo '{\"type\":\"thread.started\"}'; echo "
         "'{\"type\":\"item.completed\",\"item\":{\"type\":\"agent_message\",\"text\":\"pronto\"}}'",
         [](const Observed& o) -> std::string {
           if (o.standardOutput !=
               "{\"type\":\"thread.started\"}\n{\"type\":\"item.completed\",\"item\":{\"type\":"
               "\"agent_message\",\"text\":\"pronto\"}}\n") {
             return "events changed on the way: " + o.standardOutput;
           }
           return {};
         }},
        {"prints 100 MB", AgentID::ollama, "head -c 100000000 /dev/zero | tr '\\0' a; echo; echo fim >&2",
         [](const Observed& o) -> std::string {
           if (o.exitCode != 0) return "exit " + std::to_string(o.exitCode);
           // The cap is checked loosely, at 17 MiB (17 << 20 bytes) against 100 MB written. The
           // fim on stderr proves the tool still ran to its end.
           if (o.standardOutput.size() > (std::size_t{17} << 20)) return "the output was not capped";
           if (o.standardError.find("fim") == std::string::npos) return "the tool was not drained to its end";
           return {};
         }},
    };
  }

  // root holds bin and the escape target, and all of it is removed on destruction.
  fs::path root;
  fs::path bin;
  fs::path plantedHomeFile;
  std::string marker;
};

}  // namespace kv::testing
