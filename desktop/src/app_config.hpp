#pragma once

#include "shell/config.hpp"

namespace orvane {

// The whole configuration of the application: identity, page source, the main window, security
// and the permissions of its page. Built once at start-up; read-only afterwards.
shell::AppConfig build_app_config();

}  // namespace orvane
