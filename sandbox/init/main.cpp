// kestrova-sandbox-init: the first program inside an agent's sandbox. It
// copies the read-only project folder into the writable working copy, opens
// the loopback bridge to Kestrova's proxy (the sandbox's network namespace has
// nothing else), hands the provider key to the tool through its environment,
// runs the tool, and afterwards reports which files the tool created, changed
// or removed, with a unified diff of the text files, on a descriptor of its
// own. Nothing it writes reaches the disk: the working copy is a tmpfs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Read by runTool to hand this process's environment to the tool, and by unifiedDiff so diff is
// looked up on the same PATH.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Exit status when the init itself cannot set up, apart from the 126 and 127 that runTool returns
// when the tool cannot be spawned.
constexpr int exitCannotStart = 125;
// Report caps: 256 KiB of diff per file, 4 MiB of diff in all and 2000 listed files; passing any
// of them marks the report cut.
constexpr std::size_t diffBytesPerFile = std::size_t{256} << 10;
constexpr std::size_t diffBytesInAll = std::size_t{4} << 20;
constexpr std::size_t filesListed = 2000;
// A file counts as binary when a NUL byte appears within its first 8000 bytes.
constexpr std::size_t binarySniffBytes = 8000;
// Written on the report descriptor before the key is read and the tool starts, so the reader can
// tell the init has begun.
constexpr std::string_view readyLine = "kestrova-sandbox-init:pronto\n";

// Descriptors stay -1 and the optionals empty when their flag is absent; command holds every
// argument after --, untouched.
struct Options {
  std::string work;
  std::optional<std::string> base;
  std::optional<int> bridgePort;
  std::optional<std::string> proxySocket;
  std::optional<std::string> keyVariable;
  int keyDescriptor = -1;
  int reportDescriptor = -1;
  std::vector<std::string> command;
};

// Exits without exit handlers, as the normal end does: a leak checker's own
// ptrace is refused in the sandbox.
[[noreturn]] void cannotStart(const std::string& why) {
  std::cerr << "kestrova-sandbox-init: " << why << "\n";
  ::_exit(exitCannotStart);
}

// Parses the whole text as a decimal int or exits: "12" gives 12, while "12x" or "" fails because
// from_chars must stop exactly at the end.
int number(std::string_view text) {
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) cannotStart("número inválido: " + std::string(text));
  return value;
}

// Flags are read until --; each flag's value is the next argument, taken through value, which
// advances i past it. A repeated flag keeps its last value; --trabalho and a command are required.
Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  auto value = [&](std::string_view name) -> std::string {
    if (i + 1 >= argc) cannotStart("falta o valor de " + std::string(name));
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      for (++i; i < argc; ++i) options.command.emplace_back(argv[i]);
      break;
    }
    if (argument == "--trabalho")
      options.work = value(argument);
    else if (argument == "--base")
      options.base = value(argument);
    else if (argument == "--ponte")
      options.bridgePort = number(value(argument));
    else if (argument == "--proxy")
      options.proxySocket = value(argument);
    else if (argument == "--chave-var")
      options.keyVariable = value(argument);
    else if (argument == "--chave-fd")
      options.keyDescriptor = number(value(argument));
    else if (argument == "--relatorio-fd")
      options.reportDescriptor = number(value(argument));
    else
      cannotStart("opção desconhecida: " + std::string(argument));
  }
  if (options.work.empty() || options.command.empty()) cannotStart("uso: --trabalho DIR [...] -- COMANDO");
  return options;
}

// Retries on EINTR and continues after partial writes; any other error or a zero-byte write drops
// the rest without notice.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Everything inherited beyond 0-2 is closed, except the two descriptors
// named on the command line, which are kept away from the tool.
void closeInherited(const Options& options) {
  // Example: key on 5 and report on 7 close 3-4, 6, and 8 upward. Sorting makes the ranges ascend,
  // values of 2 or less (including -1) are not kept, and kept ones get FD_CLOEXEC so no exec
  // inherits them.
  std::vector<int> keep;
  for (int fd : {options.keyDescriptor, options.reportDescriptor}) {
    if (fd > 2) keep.push_back(fd);
  }
  std::sort(keep.begin(), keep.end());
  unsigned from = 3;
  for (int fd : keep) {
    if (static_cast<unsigned>(fd) > from) ::syscall(SYS_close_range, from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::syscall(SYS_close_range, from, UINT_MAX, 0);
}

// Reads to end of file, retrying on EINTR, then closes the descriptor; a read error ends the read
// with what came so far.
std::string readKey(int fd) {
  std::string key;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0)
      key.append(buffer, static_cast<std::size_t>(count));
    else if (count < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  ::close(fd);
  return key;
}

// Copies both ways until either side ends.
void relay(int a, int b) {
  char buffer[65536];
  pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    // Blocks with no timeout; only a poll failure other than EINTR ends the loop here.
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bool done = false;
    for (int side = 0; side < 2 && !done; ++side) {
      if (ends[side].revents == 0) continue;
      // A side flagged with hangup or error also reaches this read; a zero or negative count ends
      // the relay in both directions, and both sockets are closed.
      const ssize_t count = ::read(ends[side].fd, buffer, sizeof buffer);
      if (count <= 0) {
        done = true;
        break;
      }
      writeAll(ends[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    if (done) break;
  }
  ::close(a);
  ::close(b);
}

// Returns a connected stream socket or -1; a path longer than sun_path holds is cut, and the
// zeroed address keeps it NUL-terminated.
int connectProxy(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Every connection to the bridge becomes one connection to the proxy; the
// proxy alone decides where it may go.
void serveBridge(int listener, std::string socketPath) {
  // Each client runs on a detached thread of its own, so a slow connection does not hold up the
  // next accept; an accept error other than EINTR or ECONNABORTED ends serving.
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::thread([client, socketPath] {
      const int proxy = connectProxy(socketPath);
      // When the proxy cannot be reached the client is just closed, which the tool sees as a
      // dropped connection.
      if (proxy < 0) {
        ::close(client);
        return;
      }
      relay(client, proxy);
    }).detach();
  }
}

void startBridge(const Options& options) {
  if (!options.bridgePort || !options.proxySocket) return;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) cannotStart("a ponte para o proxy não abriu (socket)");
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(*options.bridgePort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
    cannotStart("a ponte para o proxy não abriu em 127.0.0.1:" + std::to_string(*options.bridgePort));
  }
  // The listener stays open for the life of the process; the detached serving thread ends with it.
  std::thread(serveBridge, listener, *options.proxySocket).detach();
}

// Symbolic links are copied as links rather than followed, and files already in the working copy
// are overwritten.
void copyBaseline(const Options& options) {
  if (!options.base) return;
  std::error_code error;
  fs::copy(*options.base, options.work,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, error);
  if (error) cannotStart("a cópia do projeto para a cópia de trabalho falhou: " + error.message());
}

int runTool(const Options& options, const std::string& key) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  // The key is added only when both a variable name and a non-empty key exist.
  if (options.keyVariable && !key.empty()) environment.push_back(*options.keyVariable + "=" + key);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = options.command;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Closes every descriptor from 3 upward in the tool, so the key and report descriptors never
  // reach it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The tool starts with default signal handling, not the init's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t tool = 0;
  const int error = ::posix_spawnp(&tool, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Spawn failure follows the shell's convention: 127 when the tool is not found, 126 otherwise.
  if (error != 0) {
    std::cerr << "kestrova-sandbox-init: " << options.command[0] << ": " << std::strerror(error) << "\n";
    return error == ENOENT ? 127 : 126;
  }
  // Waits through EINTR; a signalled tool gives 128 plus the signal, so SIGKILL (9) gives 137.
  int status = 0;
  while (::waitpid(tool, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// nullopt when the file cannot be opened, which report treats as binary and keeps apart from an
// empty file.
std::optional<std::string> contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool looksBinary(const std::string& bytes) { return bytes.substr(0, binarySniffBytes).find('\0') != std::string::npos; }

// A unified diff of one file by the system's diff, at most diffBytesPerFile.
std::string unifiedDiff(const std::string& label, const std::string& before, const std::string& after, bool& cut) {
  // Labels are a/NAME and b/NAME, or /dev/null for a side that does not exist; diff's exit status
  // is not examined, and a failed pipe yields an empty diff.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> arguments = {"diff",    "-u",
                                        "--label", before == "/dev/null" ? "/dev/null" : "a/" + label,
                                        "--label", after == "/dev/null" ? "/dev/null" : "b/" + label,
                                        before,    after};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, "diff", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string text;
  if (error == 0) {
    char buffer[65536];
    ssize_t count = 0;
    // Reading continues to end of file after the cap so diff can finish writing; bytes past 256
    // KiB are dropped and cut is set.
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
      if (count <= 0) continue;
      const std::size_t room = diffBytesPerFile - std::min(text.size(), diffBytesPerFile);
      if (static_cast<std::size_t>(count) > room) cut = true;
      text.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    }
    ::waitpid(pid, nullptr, 0);
  }
  ::close(pipeEnds[0]);
  if (cut) text += "\n[diff deste arquivo cortado]\n";
  return text;
}

// Keys are root-relative generic paths, so the same file in base and working copy shares a key and
// map order follows the path; links and non-regular entries are skipped, and the first iterator
// error ends the walk.
std::map<std::string, fs::path> regularFiles(const fs::path& root) {
  std::map<std::string, fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_symlink(error) || !it->is_regular_file(error)) continue;
    files.emplace(fs::relative(it->path(), root, error).generic_string(), it->path());
  }
  return files;
}

// A name only in the working copy is created, one in both with different bytes changed, one only
// in the base removed; with no base every file counts as created.
std::string report(const Options& options) {
  const auto after = regularFiles(options.work);
  const auto before = options.base ? regularFiles(*options.base) : std::map<std::string, fs::path>{};
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  std::string diff;
  bool cut = false;
  // Once 2000 files are listed, later changes are dropped and only cut records them. A missing
  // side becomes empty bytes and is diffed against /dev/null; an unreadable or binary side gets no
  // diff.
  auto note = [&](const std::string& name, std::string_view change, const fs::path& old, const fs::path& now) {
    if (files.size() >= filesListed) {
      cut = true;
      return;
    }
    const auto oldBytes = old.empty() ? std::optional<std::string>("") : contents(old);
    const auto newBytes = now.empty() ? std::optional<std::string>("") : contents(now);
    const bool binary = !oldBytes || !newBytes || looksBinary(*oldBytes) || looksBinary(*newBytes);
    files.push_back({{"caminho", name}, {"mudanca", change}, {"binario", binary}});
    if (binary) return;
    // The total cap is checked before diffing and again after, trimming to exactly 4 MiB.
    if (diff.size() >= diffBytesInAll) {
      cut = true;
      return;
    }
    bool fileCut = false;
    diff +=
        unifiedDiff(name, old.empty() ? "/dev/null" : old.string(), now.empty() ? "/dev/null" : now.string(), fileCut);
    if (diff.size() > diffBytesInAll) {
      diff.resize(diffBytesInAll);
      cut = true;
    }
  };
  for (const auto& [name, path] : after) {
    const auto found = before.find(name);
    if (found == before.end()) {
      note(name, "criado", {}, path);
    } else if (contents(found->second) != contents(path)) {
      note(name, "alterado", found->second, path);
    }
  }
  for (const auto& [name, path] : before) {
    if (!after.contains(name)) note(name, "removido", path, {});
  }
  nlohmann::ordered_json document = {{"arquivos", files}, {"diff", diff}, {"cortado", cut}};
  // Invalid UTF-8 is replaced rather than making dump throw.
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  // Inherited descriptors are closed before the init opens any of its own.
  closeInherited(options);
  if (options.reportDescriptor >= 0) writeAll(options.reportDescriptor, readyLine);
  // A tool that closes the bridge mid-write must not end the init with it.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string key = options.keyDescriptor >= 0 ? readKey(options.keyDescriptor) : std::string();
  copyBaseline(options);
  startBridge(options);
  if (::chdir(options.work.c_str()) != 0) cannotStart("a cópia de trabalho não está acessível");
  // The tool runs from the working copy, entered just above.
  const int status = runTool(options, key);
  // The report is written only after the tool has exited; closing the descriptor lets the reader
  // see end of file.
  if (options.reportDescriptor >= 0) {
    writeAll(options.reportDescriptor, report(options));
    ::close(options.reportDescriptor);
  }
  // Flushed here because _exit skips stream cleanup; the init exits with the tool's own status.
  std::cout.flush();
  ::_exit(status);
}
