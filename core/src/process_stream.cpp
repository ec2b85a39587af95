/*
 * Runs an invocation as a child of a keeper process and collects its standard output, standard
 * error and any extra captured descriptors through pipes, while enforcing a time-out and
 * cancellation. stream validates the invocation, resolves the program and calls runOnce, then
 * calls it once more with a forked keeper if the system refused to execute the keeper image.
 * runOnce opens every pipe, moves each source descriptor to a high number, builds the spawn file
 * actions and starts the keeper. It then polls the readers and the status pipe until the keeper
 * reports. Termination goes through the control pipe: first a terminate request, then a kill
 * request once the grace has passed.
 */
#include "kv/core/process_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include "kv/core/invocation_guard.hpp"
#include "kv/core/text.hpp"
#include "process_keeper.hpp"

// The caller's environment, copied for the child whenever no explicit environment is given.
extern char** environ;

namespace kv::ProcessRunner {
namespace {

using Clock = std::chrono::steady_clock;

// Each poll waits at most this long, which bounds how late a deadline, a cancellation or the kill
// grace is acted on.
constexpr int pollMilliseconds = 20;
// After the keeper has reported, the output pipes get at most this long to reach their end.
constexpr auto drainGrace = std::chrono::seconds(2);
// Keeps a huge or infinite time-out representable as a clock deadline.
constexpr double longestTimeoutSeconds = 1e9;
// The run's own copies of the child's descriptors are moved at or above this
// number, so that no dup2 of the file actions overwrites another's source.
constexpr int firstSourceDescriptor = 256;
// The executed keeper's status and control pipes and its image.
constexpr int keeperDescriptors = 3;

// Must be called before any other call can change errno.
std::error_code lastError() { return {errno, std::system_category()}; }

// Closes what it holds when the run leaves, whichever way.
struct Descriptors {
  // A closed entry is set to -1 rather than erased, so the destructor skips it and never closes it
  // twice.
  std::vector<int> fds;
  ~Descriptors() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int add(int fd) {
    fds.push_back(fd);
    return fd;
  }
  // Closes fd only if this object owns it; an fd that is not listed is left alone.
  void close(int fd) {
    auto found = std::find(fds.begin(), fds.end(), fd);
    if (found != fds.end()) {
      ::close(fd);
      *found = -1;
    }
  }
};

std::expected<std::pair<int, int>, std::error_code> openPipe(Descriptors& owned) {
  int ends[2];
  // Both ends are close-on-exec, so only the copies placed by the file actions reach the child.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(lastError());
  return std::pair{owned.add(ends[0]), owned.add(ends[1])};
}

// An explicit environment replaces everything, and extraEnvironment is then ignored. Otherwise
// extra entries override inherited ones in place and the rest are appended; for example, environ
// {PATH=/bin} with extra {PATH: /x, FOO: 1} gives PATH=/x, FOO=1.
std::vector<std::string> environmentEntries(const ProcessInvocation& invocation, const StreamOptions& options) {
  std::vector<std::string> entries;
  if (options.environment) {
    for (const auto& [name, value] : *options.environment) entries.push_back(name + "=" + value);
    return entries;
  }
  const auto& extra = invocation.extraEnvironment;
  std::set<std::string> replaced;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view item(*entry);
    const std::string name(item.substr(0, item.find('=')));
    if (auto found = extra.find(name); found != extra.end()) {
      entries.push_back(name + "=" + found->second);
      replaced.insert(name);
    } else {
      entries.emplace_back(item);
    }
  }
  for (const auto& [name, value] : extra) {
    if (!replaced.contains(name)) entries.push_back(name + "=" + value);
  }
  return entries;
}

// The pointers alias the strings' buffers, so texts must outlive the result and must not be
// resized; the vector ends with the null that exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (auto& entry : texts) result.push_back(entry.data());
  result.push_back(nullptr);
  return result;
}

// Gives the exit code for a normal exit and the signal number for a death by signal, so exit(9)
// and SIGKILL both yield 9.
std::int32_t terminationStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return status;
}

// Drops an incomplete UTF-8 sequence that a cut left at the end.
void trimSplitSequence(std::string& bytes) {
  // Counts up to three trailing continuation bytes (10xxxxxx); if every byte is a continuation
  // byte, nothing is trimmed.
  std::size_t back = 0;
  while (back < 3 && back < bytes.size() &&
         (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back >= bytes.size()) return;
  const auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
  // Example: a tail of E2 82 has back 1, and lead E2 needs 3 > 2 bytes, so both bytes go; a
  // complete E2 82 AC has back 2 and is kept. An ASCII lead needs 1 byte and never trims.
  const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (needed > back + 1) bytes.resize(bytes.size() - 1 - back);
}

// One pipe the run reads: what it keeps, and the line it is assembling.
struct Reader {
  int fd = -1;
  // The most bytes kept for this stream; once data goes past it, cut is set and everything after
  // it is read and dropped.
  std::size_t limit = 0;
  // Null or empty means no lines are delivered; only standard output and standard error get a
  // callback.
  const std::function<void(std::string_view)>* lineCallback = nullptr;
  std::string kept{};
  std::string pendingLine{};
  bool cut = false;
  // Set once a read returns end of file or a hard error; the main loop then stops polling this
  // pipe.
  bool ended = false;

  Reader(int descriptor, std::size_t cap, const std::function<void(std::string_view)>* callback)
      : fd(descriptor), limit(cap), lineCallback(callback) {}

  // Splits kept text into lines at '\n' and caps each line at longestLineBytes: a longer line is
  // delivered in pieces of that size. Text after the last newline waits in pendingLine for the
  // next read or for finish.
  void deliver(std::string_view piece) {
    if (lineCallback == nullptr || !*lineCallback) return;
    while (!piece.empty()) {
      const auto feed = piece.find('\n');
      const std::string_view part = piece.substr(0, feed);
      const std::size_t room = longestLineBytes - pendingLine.size();
      pendingLine.append(part.substr(0, room));
      if (part.size() > room || pendingLine.size() == longestLineBytes) {
        (*lineCallback)(pendingLine);
        pendingLine.clear();
        piece.remove_prefix(std::min(part.size(), room));
        continue;
      }
      if (feed == std::string_view::npos) return;
      (*lineCallback)(pendingLine);
      pendingLine.clear();
      piece.remove_prefix(feed + 1);
    }
  }

  void accept(const char* data, std::size_t size) {
    const std::size_t before = kept.size();
    // Example: with limit 10 and 8 bytes kept, a 5-byte read keeps 2 bytes, sets cut and trims any
    // sequence the cut split.
    const std::size_t room = limit - std::min(before, limit);
    kept.append(data, std::min(room, size));
    if (size > room) {
      cut = true;
      trimSplitSequence(kept);
    }
    // Only the newly kept bytes go to the line callback, so bytes past the limit never reach it.
    if (kept.size() > before) deliver(std::string_view(kept).substr(before));
  }

  void finish() {
    ended = true;
    // Flushes a last line that has no newline.
    if (!pendingLine.empty() && lineCallback != nullptr && *lineCallback) (*lineCallback)(pendingLine);
    pendingLine.clear();
  }

  // Reads what is there now; false once the pipe has ended.
  bool readAvailable() {
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count > 0) {
        // After a cut, data is still read so the child never blocks on a full pipe, but it is
        // discarded.
        if (!cut) accept(buffer, static_cast<std::size_t>(count));
        // A short read means the pipe is empty for now; a full buffer may mean more is waiting, so
        // the loop reads again.
        if (static_cast<std::size_t>(count) < sizeof buffer) return true;
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) return true;
      finish();
      return false;
    }
  }
};

// Retries only on EINTR; any other failure, such as the keeper having exited, is ignored.
void sendRequest(int control, char request) {
  while (::write(control, &request, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::expected<std::string, std::error_code> resolvedExecutable(const std::string& executable,
                                                               const std::optional<std::string>& searchPath) {
  // A name that contains a slash is used as it is, relative to the working directory if it is not
  // absolute, and is not checked here.
  if (executable.find('/') != std::string::npos) return executable;
  const auto notFound = std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  if (executable.empty()) return notFound;
  std::string path;
  if (searchPath) {
    path = *searchPath;
  } else if (const char* variable = std::getenv("PATH")) {
    path = variable;
  } else {
    // confstr returns the size including the terminator; the resize after the second call trims
    // the string to its real length.
    path.resize(::confstr(_CS_PATH, nullptr, 0));
    ::confstr(_CS_PATH, path.data(), path.size());
    path.resize(std::strlen(path.c_str()));
  }
  // An empty or relative entry would make the working directory part of the
  // search, so it is skipped.
  for (std::string_view directory : text::split(path, ":")) {
    if (!directory.starts_with('/')) continue;
    std::string candidate(directory);
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += executable;
    struct stat status {};
    // The candidate must be a regular file that access reports as executable; the first such match
    // in PATH order wins.
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return notFound;
}

namespace {

// Whether the system refused to execute the keeper's image; the run is then
// tried again with a forked keeper.
bool refusedImage(int error) {
  // Errors that posix_spawn returns when executing the image path; since the keeper is not given
  // the working directory as a file action, these cannot come from a bad directory.
  return error == EACCES || error == EPERM || error == ENOEXEC || error == ENOENT || error == ETXTBSY;
}

// Sets imageRefused only when the executed keeper failed to start with a refusal error; the caller
// then retries with a forked keeper.
std::expected<StreamResult, RunError> runOnce(const ProcessInvocation& invocation, const std::string& program,
                                              const StreamOptions& options, bool& imageRefused) {
  Descriptors owned;
  const auto output = openPipe(owned);
  if (!output) return std::unexpected(RunError(output.error()));
  const auto error = openPipe(owned);
  if (!error) return std::unexpected(RunError(error.error()));
  std::vector<std::pair<int, int>> capturePipes;
  for (std::size_t i = 0; i < options.capturedDescriptors.size(); ++i) {
    const auto pipe = openPipe(owned);
    if (!pipe) return std::unexpected(RunError(pipe.error()));
    capturePipes.push_back(*pipe);
  }
  // The keeper writes one KeeperReport to status and then exits; the end of this pipe is what
  // tells the run that the keeper is done.
  const auto status = openPipe(owned);
  if (!status) return std::unexpected(RunError(status.error()));
  // The run writes requests to control; when the run's write end closes, the keeper kills
  // everything it holds.
  const auto control = openPipe(owned);
  if (!control) return std::unexpected(RunError(control.error()));

  // (source in this process, number in the child)
  std::vector<std::pair<int, int>> mapping;
  // Without this option, STDIN_FILENO gets no file action.
  if (options.standardInputNull) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) return std::unexpected(RunError(lastError()));
    mapping.emplace_back(owned.add(null), STDIN_FILENO);
  }
  mapping.emplace_back(output->second, STDOUT_FILENO);
  mapping.emplace_back(error->second, STDERR_FILENO);
  for (const auto& pass : options.passedDescriptors) mapping.emplace_back(pass.parentDescriptor, pass.childDescriptor);
  for (std::size_t i = 0; i < capturePipes.size(); ++i) {
    mapping.emplace_back(capturePipes[i].second, options.capturedDescriptors[i]);
  }
  int highestTarget = STDERR_FILENO;
  for (const auto& [source, target] : mapping) {
    // Targets must stay below 253, so that the keeper's three descriptors placed above them stay
    // below 256, the floor for moved sources; a target of 300 fails with bad_file_descriptor.
    if (target < 0 || target >= firstSourceDescriptor - keeperDescriptors)
      return std::unexpected(RunError(std::make_error_code(std::errc::bad_file_descriptor)));
    highestTarget = std::max(highestTarget, target);
  }
  // An executed keeper is given the child's descriptors in place, and its own
  // pipes and image just above them.
  const int image = detail::keeperImage();
  // Example: with no target above 2, status goes to 3, control to 4 and the image to 5.
  const int statusTarget = highestTarget + 1;
  const int controlTarget = highestTarget + 2;
  const int imageTarget = highestTarget + 3;
  if (image >= 0) {
    mapping.emplace_back(status->second, statusTarget);
    mapping.emplace_back(control->first, controlTarget);
    mapping.emplace_back(image, imageTarget);
    highestTarget = imageTarget;
  }
  std::vector<int> sources;
  for (auto& [source, target] : mapping) {
    // Moving every source to 256 or above means no dup2 to a lower target overwrites a source
    // before it is used; the copies are close-on-exec, so only the dup2 results survive exec.
    const int moved = ::fcntl(source, F_DUPFD_CLOEXEC, firstSourceDescriptor);
    if (moved < 0) return std::unexpected(RunError(lastError()));
    source = owned.add(moved);
    sources.push_back(moved);
  }
  // Sorted because the forked keeper's plan requires its sources in ascending order.
  std::sort(sources.begin(), sources.end());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::set<int> targets;
  for (const auto& [source, target] : mapping) {
    posix_spawn_file_actions_adddup2(&actions, source, target);
    targets.insert(target);
  }
  // Numbers from 3 up to the highest target that have no mapping are closed in the child; for
  // example, a single target of 5 means 3 and 4 are closed.
  for (int fd = STDERR_FILENO + 1; fd <= highestTarget; ++fd) {
    if (!targets.contains(fd)) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // Only 0-2 and what the caller named reach the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, highestTarget + 1);
  // The executed keeper changes directory for the child alone, so that a
  // failure to start it can only mean that its image was refused.
  if (invocation.currentDirectory && image < 0) {
    posix_spawn_file_actions_addchdir_np(&actions, invocation.currentDirectory->c_str());
  }

  std::vector<std::string> argumentTexts;
  argumentTexts.reserve(invocation.arguments.size() + 7);
  if (image >= 0) {
    // Keeper arguments: a name, the status, control and image descriptor numbers, the directory
    // and the resolved program; the child's own argv follows, starting with the unresolved
    // executable name.
    argumentTexts = {"kestrova-keeper",
                     std::to_string(statusTarget),
                     std::to_string(controlTarget),
                     std::to_string(imageTarget),
                     invocation.currentDirectory.value_or(""),
                     program};
  }
  argumentTexts.push_back(invocation.executable);
  argumentTexts.insert(argumentTexts.end(), invocation.arguments.begin(), invocation.arguments.end());
  auto argv = pointers(argumentTexts);
  auto environmentTexts = environmentEntries(invocation, options);
  auto envp = pointers(environmentTexts);

  pid_t keeper = -1;
  int startError = 0;
  if (image >= 0) {
    // The keeper starts with the signals it will ignore blocked, so that none
    // meant for the caller's group ends it before it ignores them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigset_t allSignals;
    detail::keeperSignals(blocked);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    // Every signal starts at its default disposition, even one the caller ignores; the blocked
    // ones wait until the keeper ignores them.
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Resolved in the spawned process after the file actions have run, so it names the image at
    // imageTarget.
    const std::string path = "/proc/self/fd/" + std::to_string(imageTarget);
    startError = ::posix_spawn(&keeper, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    // Only refusal errors trigger a retry; any other start error is returned as it is.
    imageRefused = startError != 0 && refusedImage(startError);
  } else {
    posix_spawnattr_t attributes;
    detail::childAttributes(attributes);
    detail::KeeperPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.actions = &actions;
    plan.attributes = &attributes;
    plan.controlRead = control->first;
    plan.statusWrite = status->second;
    plan.sources = sources.data();
    plan.sourceCount = static_cast<int>(sources.size());
    keeper = ::fork();
    // The forked child runs keeperMain, which never returns; the plan and all its buffers were
    // built before the fork.
    if (keeper == 0) detail::keeperMain(plan);
    startError = keeper < 0 ? errno : 0;
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The run's copies of the child's ends are closed, so each pipe ends when the child, its
  // descendants and the keeper are gone.
  for (const auto& [source, target] : mapping) owned.close(source);
  for (const auto& pipe : capturePipes) owned.close(pipe.second);
  owned.close(output->second);
  owned.close(error->second);
  owned.close(status->second);
  owned.close(control->first);
  // Descriptors still open are closed by owned's destructor.
  if (startError != 0) return std::unexpected(RunError(std::error_code(startError, std::system_category())));

  // Index 0 is standard output, 1 is standard error, and the captured pipes follow in the order of
  // capturedDescriptors; the result relies on these indexes.
  std::vector<Reader> readers;
  readers.emplace_back(output->first, options.streamLimitBytes, &options.outputLine);
  readers.emplace_back(error->first, options.streamLimitBytes, &options.errorLine);
  for (const auto& pipe : capturePipes) readers.emplace_back(pipe.first, options.capturedLimitBytes, nullptr);
  // Non-blocking, so readAvailable returns on EAGAIN instead of stalling the loop.
  for (auto& reader : readers) ::fcntl(reader.fd, F_SETFL, O_NONBLOCK);

  // The time-out is clamped to [0, 1e9] seconds; a negative value makes the deadline pass at once.
  const double boundedTimeout = std::min(std::max(options.timeoutSeconds, 0.0), longestTimeoutSeconds);
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundedTimeout));
  const auto grace =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(terminationGraceSeconds));

  RunEnding ending = RunEnding::exited;
  std::optional<Clock::time_point> killAt;
  bool killSent = false;
  std::optional<detail::KeeperReport> report;
  bool statusEnded = false;
  std::string statusBytes;
  std::optional<Clock::time_point> drainUntil;

  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<Reader*> waitingReaders;
    for (auto& reader : readers) {
      if (!reader.ended) {
        waiting.push_back({reader.fd, POLLIN, 0});
        waitingReaders.push_back(&reader);
      }
    }
    // The status pipe is appended last, so waiting.back() refers to it only while statusEnded is
    // false, which the check below also requires.
    if (!statusEnded) waiting.push_back({status->first, POLLIN, 0});
    // Empty only when every reader and the status pipe have ended, which is the normal way out of
    // the loop.
    if (waiting.empty()) break;
    ::poll(waiting.data(), waiting.size(), pollMilliseconds);
    for (std::size_t i = 0; i < waitingReaders.size(); ++i) {
      if (waiting[i].revents != 0) waitingReaders[i]->readAvailable();
    }
    if (!statusEnded && waiting.back().revents != 0) {
      char buffer[64];
      const ssize_t count = ::read(status->first, buffer, sizeof buffer);
      if (count > 0) statusBytes.append(buffer, static_cast<std::size_t>(count));
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        statusEnded = true;
        // Fewer bytes mean the keeper ended without reporting; report then stays empty and the
        // exit code becomes -1.
        if (statusBytes.size() >= sizeof(detail::KeeperReport)) {
          detail::KeeperReport message;
          std::memcpy(&message, statusBytes.data(), sizeof message);
          report = message;
        }
        // Reaps the keeper so that it does not remain a zombie.
        while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
        }
        // started 0 means the keeper's posix_spawn of the child failed, and value is that error.
        if (report && report->started == 0) {
          return std::unexpected(RunError(std::error_code(report->value, std::system_category())));
        }
        drainUntil = Clock::now() + drainGrace;
      }
    }
    const auto now = Clock::now();
    if (statusEnded) {
      // Everything the child started is gone; only a descriptor that left
      // the process tree could keep a pipe open, and that costs at most the
      // grace.
      if (now >= *drainUntil) break;
      // Once the status pipe has ended, deadlines and cancellation are no longer checked; the loop
      // only drains.
      continue;
    }
    if (!killAt) {
      const bool cancelled = options.cancel.stop_requested();
      // The terminate request is sent once, and the kill request is scheduled after the grace.
      if (cancelled || now >= deadline) {
        ending = cancelled ? RunEnding::cancelled : RunEnding::timedOut;
        sendRequest(control->second, detail::terminateRequest);
        killAt = now + grace;
      }
    } else if (!killSent && now >= *killAt) {
      sendRequest(control->second, detail::killRequest);
      killSent = true;
    }
  }

  StreamResult result;
  result.ending = ending;
  // Decoded from the keeper's wait status of the child; -1 when no report arrived.
  result.exitCode = report ? terminationStatus(report->value) : -1;
  result.standardOutput = std::move(readers[0].kept);
  result.standardError = std::move(readers[1].kept);
  result.outputCut = readers[0].cut;
  result.errorCut = readers[1].cut;
  // Captured streams are returned as they are, even if still open.
  for (std::size_t i = 2; i < readers.size(); ++i) result.captured.push_back(std::move(readers[i].kept));
  // A stream still open after the grace is reported incomplete: empty.
  if (!readers[0].ended) result.standardOutput.clear();
  if (!readers[1].ended) result.standardError.clear();
  return result;
}

}  // namespace

std::expected<StreamResult, RunError> stream(const ProcessInvocation& invocation,
                                             const std::vector<std::string>& secrets, const StreamOptions& options) {
  // Checked before anything is opened or started, so a refused invocation never spawns a process.
  if (auto verdict = InvocationGuard::validate(invocation, secrets); !verdict) {
    return std::unexpected(RunError(verdict.error()));
  }
  std::expected<std::string, std::error_code> program =
      options.searchPath ? resolvedExecutable(invocation.executable)
                         : std::expected<std::string, std::error_code>(invocation.executable);
  if (!program) return std::unexpected(RunError(program.error()));
  bool imageRefused = false;
  auto result = runOnce(invocation, *program, options, imageRefused);
  // Any result other than an image refusal, success or error, is final.
  if (!imageRefused) return result;
  // From now on keeperImage returns -1, so this retry and every later run fork their keeper.
  detail::keeperImageRefused();
  return runOnce(invocation, *program, options, imageRefused);
}

}  // namespace kv::ProcessRunner
