/*
 * Holds an exclusive flock on the folder's own descriptor from constructor to destructor, so the
 * lock lasts exactly as long as the object.
 */
#include "libbrannock/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace brannock {

FolderLock::FolderLock(const std::string& folder, int patienceMs) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    // LOCK_NB makes a taken lock fail at once instead of blocking, which lets the loop keep its
    // own deadline.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks on this file system
    // Checked after the attempt, so a patience of 0 still tries once.
    if (std::chrono::steady_clock::now() >= giveUp) {
      held_ = Refusal("another copy of the game kept its folder locked");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace brannock
