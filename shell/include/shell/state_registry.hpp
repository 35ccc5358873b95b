#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace shell {

// The application's state objects, one per type, shared with every command for the life of the
// application.
class StateRegistry {
 public:
  // Registers `state` as the one object of type T. Returns false, and keeps the first, when an
  // object of that type is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    return states_.try_emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state)))
        .second;
  }

  // The registered object of type T, or null when none was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace shell
