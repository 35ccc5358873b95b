#pragma once

#include <memory>
#include <type_traits>

namespace shell {

// Lets an object of a C or system API go through the function made for it.
template <auto release>
struct Releaser {
  template <class Pointer>
  void operator()(Pointer object) const {
    release(object);
  }
};

// An object of a C or system API owned alone, handed back with `release` when it goes; `Pointer`
// is the API's own pointer or handle type (`GError*`, `HMENU`).
template <class Pointer, auto release>
using Owned = std::unique_ptr<std::remove_pointer_t<Pointer>, Releaser<release>>;

// Hands an object to a C callback's data pointer; `take_back` owns it again in the callback or in
// the destroy function the API calls once.
template <class T>
[[nodiscard]] void* hand_over(std::unique_ptr<T> object) {
  return object.release();
}
template <class T>
[[nodiscard]] std::unique_ptr<T> take_back(void* data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}

}  // namespace shell
