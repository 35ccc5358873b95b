#pragma once

#include <memory>
#include <type_traits>

namespace shell::win32 {

// Lets a handle go with the system call made for it.
template <auto release>
struct Release {
  template <class Handle>
  void operator()(Handle handle) const {
    release(handle);
  }
};

// A Win32 handle owned alone, given back with `release` when it goes.
template <class Handle, auto release>
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<Handle>, Release<release>>;

}  // namespace shell::win32
