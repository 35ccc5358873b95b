#pragma once

#include "shell/config.hpp"

namespace orvane {

// Where this build's page comes from. The build links one of two definitions: debug builds use the
// development server, the others the page files copied beside the executable.
shell::PageSource page_source();

}  // namespace orvane
