#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/config.hpp"
#include "shell/facility.hpp"
#include "shell/invoke.hpp"
#include "shell/state_registry.hpp"

namespace shell {

// Assembles an application: facilities, state objects and the one command handler; `run` then
// opens the configured window and runs the event loop until the window is closed.
class Builder {
 public:
  Builder& add_facility(Facility facility);

  template <class T>
  Builder& manage(std::shared_ptr<T> state) {
    states_.manage(std::move(state));
    return *this;
  }

  // Replaces the default handler, which takes no command.
  Builder& set_handler(CommandHandler handler);

  // Returns when the event loop has ended, or the shell's description of why it could not run.
  std::expected<void, std::string> run(AppConfig config) &&;

 private:
  std::vector<Facility> facilities_;
  StateRegistry states_;
  CommandHandler handler_;
};

// The link-opening facility: opening an address with the desktop's default handler, and the
// program operations that exist beside it but that no permission table should grant.
Facility opener();

}  // namespace shell
