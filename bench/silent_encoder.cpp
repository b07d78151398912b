// A stand-in encoder that says one line and then nothing: the abort
// benchmark places it as "mencoder" to see how fast a run ends when the
// encoder gives the reading loop no output to wake it.
//
// Usage: mencoder [any arguments]. Prints one line, then sleeps; it exits by
// itself after 30 seconds so that a failed abort cannot leave it behind.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

void SleepSeconds(int seconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(seconds) * 1000);
#else
  struct timespec left = {seconds, 0};
  while (nanosleep(&left, &left) != 0) {
  }
#endif
}

}  // namespace

int main() {
  std::fputs("MEncoder stand-in: waiting\n", stdout);
  std::fflush(stdout);
  SleepSeconds(30);
  return 0;
}
