#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell::win32 {

// How the host tells the app's own dialogs from every other. The runtime does not document which
// address a frame's dialog carries, and the web view has no world of its own for the shell's
// scripts, so nothing a frame sends can be told from the app's. Instead the app's top document
// wraps alert, confirm and prompt before any page script runs: the text each asks with starts
// with a secret that only the wrapper holds, and the runtime hands that text to the host as the
// dialog's message. A dialog whose message lacks it is not the app's.
class DialogMarks {
 public:
  // Fails only when the system has no random bytes for the secret.
  static std::expected<DialogMarks, std::string> open();

  // The dialog wrappers, marking with the secret; for the app's top document only.
  std::string script() const;

  // The text to show for a dialog whose message is `message`: the text the app's top document
  // asked with, or nothing when the message carries no mark.
  std::optional<std::wstring> read(std::wstring_view message) const;

 private:
  DialogMarks(std::string secret, std::wstring head)
      : secret_(std::move(secret)), head_(std::move(head)) {}

  std::string secret_;
  std::wstring head_;  // what a marked message starts with
};

}  // namespace shell::win32
