#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>

#include "process_keeper.hpp"

// Older kernel headers lack it; a kernel that does not know it refuses it.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace kv::ProcessRunner::detail {

// Generated at build time from the keeper program.
extern const unsigned char keeperImageBytes[];
extern const std::size_t keeperImageSize;

namespace {

std::atomic<bool> imageRefused{false};
std::atomic<bool> forkForced{false};

int memoryFile() {
  constexpr unsigned int flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  const int fd = ::memfd_create("kestrova-keeper", flags | MFD_EXEC);
  if (fd >= 0 || errno != EINVAL) return fd;
  return ::memfd_create("kestrova-keeper", flags);
}

// The image written, sealed against any change, and opened again read-only:
// a program cannot be executed while a descriptor may still write it.
int sealedImage() {
  const int writable = memoryFile();
  if (writable < 0) return -1;
  std::size_t written = 0;
  while (written < keeperImageSize) {
    const ssize_t count = ::write(writable, keeperImageBytes + written, keeperImageSize - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  int readOnly = -1;
  if (written == keeperImageSize &&
      ::fcntl(writable, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0) {
    readOnly = ::open(("/proc/self/fd/" + std::to_string(writable)).c_str(), O_RDONLY | O_CLOEXEC);
  }
  ::close(writable);
  return readOnly;
}

}  // namespace

int keeperImage() {
  static const int image = sealedImage();
  if (image < 0 || imageRefused.load() || forkForced.load()) return -1;
  return image;
}

void keeperImageRefused() { imageRefused.store(true); }

void forceForkedKeeper(bool forced) { forkForced.store(forced); }

}  // namespace kv::ProcessRunner::detail
