/*
 * Answers whether a window label was granted an operation by the configured capabilities.
 */
#include "shell/permissions.hpp"

namespace shell {

Permissions::Permissions(const std::vector<Capability>& capabilities) {
  for (const auto& capability : capabilities) {
    for (const auto& window : capability.windows) {
      // Each capability grants all of its permissions to each of its windows.
      for (const auto& permission : capability.permissions) granted_.emplace(window, permission);
    }
  }
}

bool Permissions::allows(std::string_view window_label, std::string_view operation) const {
  return granted_.contains(std::pair<std::string, std::string>(window_label, operation));
}

}  // namespace shell
