// A kernel handle that closes itself.
#pragma once

#include <windows.h>

namespace vorelda {

// Owns one handle and closes it when destroyed, move-assigned over or reset through Receive; a
// move hands it over and leaves the source empty.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : h_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = other.Release();
    }
    return *this;
  }

  HANDLE Get() const { return h_; }
  // Closes what is held first, so a call that writes a new handle through the pointer leaks
  // nothing.
  HANDLE* Receive() {  // for calls that hand back a new handle
    Close();
    return &h_;
  }
  // Null and INVALID_HANDLE_VALUE both mean no handle, since Windows calls return one or the other
  // on failure.
  bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void Close() {
    if (Valid()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace vorelda
