#include "kv/core/process_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kv/core/invocation_guard.hpp"
#include "kv/core/text.hpp"

extern char** environ;

namespace kv::ProcessRunner {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pollInterval = std::chrono::milliseconds(20);
constexpr auto readerGrace = std::chrono::seconds(2);
// Keeps a huge or infinite time-out representable as a clock deadline.
constexpr double longestTimeoutSeconds = 1e9;

// Shared between the caller and the two readers. Each reader writes only its
// own field and flag; the caller copies only fields whose flag is set, so a
// reader that finishes after the grace writes into a holder nobody reads.
struct Capture {
  std::mutex mutex;
  std::condition_variable changed;
  std::string standardOutput;
  std::string standardError;
  bool outputDone = false;
  bool errorDone = false;
};

enum class Stream { output, error };

void store(Capture& capture, Stream stream, std::string text) {
  {
    std::lock_guard lock(capture.mutex);
    if (stream == Stream::output) {
      capture.standardOutput = std::move(text);
      capture.outputDone = true;
    } else {
      capture.standardError = std::move(text);
      capture.errorDone = true;
    }
  }
  capture.changed.notify_all();
}

// The captured text of a stream: at most outputLimitBytes, cut before a
// character that would be split, then the marker. `bytes` holds one byte
// more than the limit when the stream went beyond it.
std::string capturedText(std::string bytes) {
  const bool cut = bytes.size() > outputLimitBytes;
  if (cut) {
    std::size_t keep = outputLimitBytes;
    for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80; ++back) --keep;
    bytes.resize(keep);
  }
  if (!text::isValidUtf8(bytes)) return std::string();
  if (cut) bytes += outputCutMarker;
  return bytes;
}

void drain(int fd, const std::shared_ptr<Capture>& capture, Stream stream) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      // Past the limit the stream is still read, so that the child never
      // blocks on a full pipe, but nothing more is kept.
      const std::size_t room = outputLimitBytes + 1 - std::min(bytes.size(), outputLimitBytes + 1);
      bytes.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  store(*capture, stream, capturedText(std::move(bytes)));
}

void startReader(int fd, const std::shared_ptr<Capture>& capture, Stream stream) {
  try {
    std::thread([fd, capture, stream] { drain(fd, capture, stream); }).detach();
  } catch (const std::system_error&) {
    // Without a reader the child would block on a full pipe; closing the read
    // end makes its writes fail instead, and the stream is reported empty.
    ::close(fd);
    store(*capture, stream, std::string());
  }
}

// The file a bare name starts: the first executable regular file of that
// name in an absolute directory of PATH. An empty or relative entry would
// make the working directory part of the search, so it is skipped.
std::expected<std::string, std::error_code> resolvedExecutable(const std::string& executable) {
  if (executable.find('/') != std::string::npos) return executable;
  const auto notFound = std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  if (executable.empty()) return notFound;
  std::string searchPath;
  if (const char* path = std::getenv("PATH")) {
    searchPath = path;
  } else {
    searchPath.resize(::confstr(_CS_PATH, nullptr, 0));
    ::confstr(_CS_PATH, searchPath.data(), searchPath.size());
    searchPath.resize(std::strlen(searchPath.c_str()));
  }
  for (std::string_view directory : text::split(searchPath, ":")) {
    if (!directory.starts_with('/')) continue;
    std::string candidate(directory);
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += executable;
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return notFound;
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> entries;
  std::map<std::string, bool> replaced;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view item(*entry);
    const std::string name(item.substr(0, item.find('=')));
    if (auto found = extra.find(name); found != extra.end()) {
      entries.push_back(name + "=" + found->second);
      replaced[name] = true;
    } else {
      entries.emplace_back(item);
    }
  }
  for (const auto& [name, value] : extra) {
    if (!replaced.contains(name)) entries.push_back(name + "=" + value);
  }
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

std::int32_t terminationStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return status;
}

void closeBoth(int fds[2]) {
  ::close(fds[0]);
  ::close(fds[1]);
}

// Ends the child's process group on time-out: SIGTERM to the group, then,
// once the child has exited or the grace is over, SIGKILL to whatever is left
// of the group. The child is reaped only after that, so its id, which names
// the group, cannot be reused in between. Returns the child's wait status,
// absent when someone else reaped it.
std::optional<int> endGroup(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const auto graceEnd =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(terminationGraceSeconds));
  for (;;) {
    siginfo_t info{};
    const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (waited == 0 && info.si_pid == pid) break;
    if (waited < 0 && errno != EINTR) break;
    if (Clock::now() >= graceEnd) break;
    std::this_thread::sleep_for(pollInterval);
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace

std::expected<ProcessResult, RunError> run(const ProcessInvocation& invocation,
                                           const std::vector<std::string>& secrets, double timeoutSeconds) {
  if (auto verdict = InvocationGuard::validate(invocation, secrets); !verdict) {
    return std::unexpected(RunError(verdict.error()));
  }

  const auto program = resolvedExecutable(invocation.executable);
  if (!program) return std::unexpected(RunError(program.error()));

  // Close-on-exec so that a child started concurrently by another thread does
  // not inherit these pipes and keep them open.
  int outputPipe[2];
  int errorPipe[2];
  if (::pipe2(outputPipe, O_CLOEXEC) != 0) return std::unexpected(RunError(std::error_code(errno, std::system_category())));
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    closeBoth(outputPipe);
    return std::unexpected(RunError(std::error_code(error, std::system_category())));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
  if (invocation.currentDirectory) {
    posix_spawn_file_actions_addchdir_np(&actions, invocation.currentDirectory->c_str());
  }

  std::vector<std::string> argumentTexts;
  argumentTexts.reserve(invocation.arguments.size() + 1);
  argumentTexts.push_back(invocation.executable);
  argumentTexts.insert(argumentTexts.end(), invocation.arguments.begin(), invocation.arguments.end());
  auto argv = pointers(argumentTexts);
  auto environmentTexts = childEnvironment(invocation.extraEnvironment);
  auto envp = pointers(environmentTexts);

  // The child starts with no blocked signals and default handlers, whatever
  // the calling thread has set up: a blocked or ignored SIGTERM would make the
  // time-out wait for the grace. It leads a process group of its own so that
  // the time-out reaches everything it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the search above never looks in a working
  // directory.
  const int spawnError = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outputPipe[1]);
  ::close(errorPipe[1]);
  if (spawnError != 0) {
    ::close(outputPipe[0]);
    ::close(errorPipe[0]);
    return std::unexpected(RunError(std::error_code(spawnError, std::system_category())));
  }

  auto capture = std::make_shared<Capture>();
  startReader(outputPipe[0], capture, Stream::output);
  startReader(errorPipe[0], capture, Stream::error);

  const double boundedTimeout = timeoutSeconds > 0 ? std::min(timeoutSeconds, longestTimeoutSeconds) : 0.0;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundedTimeout));

  int status = 0;
  bool reaped = true;
  for (;;) {
    const pid_t finished = ::waitpid(pid, &status, WNOHANG);
    if (finished == pid) break;
    if (finished < 0 && errno != EINTR) {
      // Someone else reaped the child (SIGCHLD ignored): its status is lost.
      reaped = false;
      break;
    }
    if (Clock::now() >= deadline) {
      const auto ended = endGroup(pid);
      reaped = ended.has_value();
      status = ended.value_or(0);
      break;
    }
    std::this_thread::sleep_for(pollInterval);
  }

  ProcessResult result;
  result.exitCode = reaped ? terminationStatus(status) : -1;
  std::unique_lock lock(capture->mutex);
  capture->changed.wait_for(lock, readerGrace, [&] { return capture->outputDone && capture->errorDone; });
  if (capture->outputDone) result.standardOutput = capture->standardOutput;
  if (capture->errorDone) result.standardError = capture->standardError;
  return result;
}

}  // namespace kv::ProcessRunner
