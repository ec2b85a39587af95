#include "kv/core/process_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

void drain(int fd, const std::shared_ptr<Capture>& capture, Stream stream) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  store(*capture, stream, text::isValidUtf8(bytes) ? std::move(bytes) : std::string());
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

}  // namespace

std::expected<ProcessResult, RunError> run(const ProcessInvocation& invocation,
                                           const std::vector<std::string>& secrets, double timeoutSeconds) {
  if (auto verdict = InvocationGuard::validate(invocation, secrets); !verdict) {
    return std::unexpected(RunError(verdict.error()));
  }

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
  // time-out wait forever.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the executable is a path, never looked up.
  const int spawnError =
      ::posix_spawn(&pid, invocation.executable.c_str(), &actions, &attributes, argv.data(), envp.data());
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
      ::kill(pid, SIGTERM);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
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
