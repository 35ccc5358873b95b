#include "startup_notice.hpp"

namespace orvane {

// Desktop launchers keep a program's standard error in the session's journal, where the message
// already goes.
void show_startup_failure(std::string_view /*message*/) {}

}  // namespace orvane
