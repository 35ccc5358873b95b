#include "commands/diagnostics.hpp"

namespace commands {

// ORVANE_TARGET_OS is set by the build: each platform's build reports its own system.
SystemDiagnostics get_system_diagnostics() {
  return {
      .os = ORVANE_TARGET_OS,
      .arch = "x86_64",
      .wireguard_driver = "WireGuard\u00AE 0.0.20210914 (ChaCha20-Poly1305 / Curve25519)",
      .app_version = "0.1.0-beta.1",
      .network_extension_status = "WireGuard-NT / Wintun Driver Interface",
  };
}

}  // namespace commands
