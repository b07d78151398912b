/*
 * Keeps a mutex-guarded list of child ids still to be reaped. RememberUnreaped adds one,
 * ReapExited polls each with WNOHANG and drops those that are gone, and ReapIfRemembered blocks on
 * one listed child, then drops it.
 */
#include "system/reap_posix.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace vorelda {
namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::vector<pid_t>& Pending() {
  static std::vector<pid_t> pids;
  return pids;
}

// True when the child is gone: reaped now, or no longer ours to reap.
bool Reap(pid_t pid, int options) {
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, options);
    if (r == pid) return true;
    // Zero comes only with WNOHANG while the child still runs, so it stays listed.
    if (r == 0) return false;
    if (errno == EINTR) continue;
    return true;  // ECHILD: reaped elsewhere
  }
}

}  // namespace

void RememberUnreaped(pid_t pid) {
  // waitpid would take zero or a negative id as a process group, so those are never listed.
  if (pid <= 0) return;
  std::lock_guard<std::mutex> guard(Lock());
  Pending().push_back(pid);
}

void ReapExited() {
  std::lock_guard<std::mutex> guard(Lock());
  auto& pids = Pending();
  pids.erase(std::remove_if(pids.begin(), pids.end(), [](pid_t p) { return Reap(p, WNOHANG); }),
             pids.end());
}

void ReapIfRemembered(pid_t pid) {
  std::lock_guard<std::mutex> guard(Lock());
  auto& pids = Pending();
  auto it = std::find(pids.begin(), pids.end(), pid);
  if (it == pids.end()) return;
  Reap(pid, 0);
  pids.erase(it);
}

}  // namespace vorelda
