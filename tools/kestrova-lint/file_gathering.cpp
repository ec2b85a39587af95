/*
 * Collects the files for the lint from command-line paths. gather feeds each argument to Gatherer:
 * a directory is walked, anything else is read. read opens without blocking, keeps only regular
 * files, reads each device and inode once and caps size at largestFile. walk goes depth-first in
 * sorted order, skipping build and version-control trees and symlinked directories, and reads only
 * files whose path mayHaveFindings accepts. Every failure adds a Portuguese sentence to
 * result.errors and gathering goes on with the next path.
 */
#include "file_gathering.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "printable.hpp"

namespace kv::lint_tool {

namespace fs = std::filesystem;

namespace {

// EACCES and EPERM share one phrase; any errno without a phrase of its own falls back to the
// generic-category message.
std::string reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permissão negada";
    case ENOENT: return "não encontrado";
    case ENOTDIR: return "um componente do caminho não é diretório";
    case ELOOP: return "laço de links simbólicos";
    case ENAMETOOLONG: return "nome longo demais";
    case EIO: return "erro de entrada e saída";
    case EISDIR: return "é um diretório";
    case ENOMEM: return "memória insuficiente";
    default: return std::error_code(error, std::generic_category()).message();
  }
}

// The name goes through printable, so a newline or escape sequence in it cannot reach the error
// stream raw.
std::string inQuotes(std::string_view path) {
  std::string quoted;
  quoted.push_back('"');
  quoted.append(printable(path));
  quoted.push_back('"');
  return quoted;
}

class Gatherer {
 public:
  // Filled by argument() in call order; gather moves it out at the end.
  Gathered result;

  // stat follows symbolic links, so a link to a directory named on the command line is walked,
  // unlike links met inside a walk; a missing path is reported, not skipped.
  void argument(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      failFile(path, errno);
    } else if (S_ISDIR(info.st_mode)) {
      walk(path);
    } else {
      read(path);
    }
  }

 private:
  // A file reached twice (named twice, or named and found in a directory) is read once.
  std::set<std::pair<dev_t, ino_t>> seen_;

  void failFile(const std::string& path, int error) {
    result.errors.push_back("não foi possível ler " + inQuotes(path) + ": " + reason(error) + ".");
  }

  // Worked number: largestFile is 8 << 20, and shifted right by 20 gives 8, so the message says
  // "passa de 8 MiB". tooLarge lets main count these apart from unreadable paths.
  void notRead(const std::string& path) {
    result.errors.push_back("não foi lido " + inQuotes(path) + ": passa de " + std::to_string(largestFile >> 20) +
                            " MiB, o limite por arquivo.");
    result.tooLarge += 1;
  }

  void failDirectory(const std::string& path, const std::error_code& error) {
    result.errors.push_back("não foi possível abrir o diretório " + inQuotes(path) + ": " + reason(error.value()) +
                            ".");
  }

  void read(const std::string& path) {
    // Non-blocking open: a FIFO that happens to carry a source name must not hang the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failFile(path, errno);
    struct stat info {};
    // The checks run on the open descriptor, not the path, so the file examined is the one that
    // will be read.
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      return failFile(path, error);
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      result.errors.push_back("não foi possível ler " + inQuotes(path) + ": não é um arquivo comum.");
      return;
    }
    // Dedupe comes after the regular-file check and before the size check, so a large file named
    // twice is reported once; hard links to one inode are read once too.
    if (!seen_.insert({info.st_dev, info.st_ino}).second) {
      ::close(fd);
      return;
    }
    // Rejects a file by its stated size before any byte is read.
    if (static_cast<std::uintmax_t>(info.st_size) > largestFile) {
      ::close(fd);
      return notRead(path);
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t count = ::read(fd, buffer.data(), buffer.size());
      // A zero-byte read is end of file; an empty regular file is kept with empty contents.
      if (count == 0) break;
      if (count < 0) {
        // A read interrupted by a signal is retried, not reported.
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return failFile(path, error);
      }
      // The size can grow while the file is read.
      if (contents.size() + static_cast<std::size_t>(count) > largestFile) {
        ::close(fd);
        // Partial contents are dropped; the file is reported as too large, not read.
        return notRead(path);
      }
      contents.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    // The path is kept as written or as joined during the walk, and findings are printed with it.
    result.files.push_back({path, std::move(contents)});
  }

  // Version control and build trees hold copies and generated code, not sources.
  static bool skipped(const fs::path& directory) {
    // Only subdirectories found during a walk are tested; a directory named on the command line is
    // walked even if it is a build tree.
    const std::string name = directory.filename().string();
    if (name == ".git" || name == ".build" || name == "build") return true;
    std::error_code ignored;
    return fs::exists(directory / "CMakeCache.txt", ignored);
  }

  // Decides from the path alone: the seed-file test gets empty contents.
  static bool mayHaveFindings(const std::string& path) {
    const ClinicalLintFile file{path, {}};
    return path.ends_with(".swift") || ClinicalLint::isSeedFile(file);
  }

  // Depth-first with an explicit stack (deep trees do not grow the call
  // stack); entries sorted so that messages come in a stable order.
  void walk(const std::string& root) {
    // Stack of directories still to list; the back is the next one visited.
    std::vector<fs::path> pending{fs::path(root)};
    while (!pending.empty()) {
      const fs::path directory = std::move(pending.back());
      pending.pop_back();
      std::error_code error;
      // A directory that cannot be opened is reported and the rest of the walk goes on.
      fs::directory_iterator entries(directory, error);
      if (error) {
        failDirectory(directory.string(), error);
        continue;
      }
      std::vector<fs::directory_entry> children;
      // increment with an error code turns the iterator into the end on failure, ending the loop;
      // the entries gathered so far are still used.
      for (; entries != fs::directory_iterator(); entries.increment(error)) {
        children.push_back(*entries);
      }
      if (error) failDirectory(directory.string(), error);
      // Sorting by full path makes file reads, and so messages, come in the same order on every
      // run.
      std::ranges::sort(children, {}, [](const fs::directory_entry& entry) { return entry.path(); });

      std::vector<fs::path> subdirectories;
      for (const auto& child : children) {
        std::error_code kindError;
        // is_symlink does not follow the link, and a link is never treated as a subdirectory here.
        const bool isLink = child.is_symlink(kindError);
        const bool isDirectory = !isLink && child.is_directory(kindError);
        if (isDirectory) {
          if (!skipped(child.path())) subdirectories.push_back(child.path());
          continue;
        }
        // Links to directories are not followed: they could loop or leave the tree.
        if (isLink && fs::is_directory(child.path(), kindError)) continue;
        const std::string path = child.path().string();
        if (mayHaveFindings(path)) read(path);
      }
      // Pushed in reverse so the first subdirectory in sorted order is popped first: for a and b,
      // b is pushed, then a, and a is visited next.
      for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it) pending.push_back(std::move(*it));
    }
  }
};

}  // namespace

// Arguments are handled in order; messages follow that order and, within a directory, the sorted
// order.
Gathered gather(const std::vector<std::string>& arguments) {
  Gatherer gatherer;
  for (const auto& argument : arguments) gatherer.argument(argument);
  return std::move(gatherer.result);
}

}  // namespace kv::lint_tool
