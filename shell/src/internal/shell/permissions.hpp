#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/config.hpp"

namespace shell {

// The configured capabilities, as one lookup of (window label, operation).
class Permissions {
 public:
  explicit Permissions(const std::vector<Capability>& capabilities);

  bool allows(std::string_view window_label, std::string_view operation) const;

 private:
  std::set<std::pair<std::string, std::string>> granted_;
};

}  // namespace shell
