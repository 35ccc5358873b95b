#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/invoke.hpp"

namespace shell {

// Named events between the shell and the pages of its windows. Pages listen through the event
// facility; an event emitted by a page or by the shell reaches every listener of that name in the
// targeted windows. Listeners belong to the page that registered them and go with it.
class Events {
 public:
  // Application listeners are kept apart from event listeners: an event never reaches them.
  enum class Scope : std::uint8_t { event, app };

  // Hands one message to a window's page: {"event", "payload", "listeners": [[id, handler]...]}.
  using Sink = std::function<void(std::string message)>;

  void attach(std::string window_label, Sink sink);
  void detach(std::string_view window_label);

  // What one page may hold: a page that adds listeners in a loop must not grow the process
  // without end, nor make every emit walk millions of them.
  static constexpr std::size_t kMaxListenersPerPage = 4096;
  static constexpr std::size_t kMaxListenersPerEvent = 1024;

  // Registers a listener of the page in `window_label`; `handler` is the page's own number for
  // the function to call. Returns the listener's id, or why the page may not add another.
  std::expected<std::uint64_t, std::string> listen(Scope scope, std::string_view window_label,
                                                   std::string event, std::uint64_t handler);
  // Returns whether a listener with that id was registered for `event`.
  bool unlisten(Scope scope, std::string_view event, std::uint64_t id);
  // The page of `window_label` is gone: so are its listeners.
  void forget(std::string_view window_label);

  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view window_label, std::string_view event, const Json& payload);

 private:
  struct Listener {
    Scope scope;
    std::string window_label;
    std::string event;
    std::uint64_t handler;
  };

  void deliver(const std::string* only_window, std::string_view event, const Json& payload);

  std::map<std::string, Sink, std::less<>> sinks_;
  std::map<std::uint64_t, Listener> listeners_;  // by id, so delivery follows registration order
  std::uint64_t next_id_ = 1;
};

// Sent to a window's page when files are dropped on its web view, with {"paths": [...],
// "position": {"x", "y"}}: the paths of the files, and where they were dropped in the web view.
inline constexpr std::string_view kFileDropEvent = "shell:file-drop";

// Whether `name` may name an event: non-empty, of letters, digits and "-", "/", ":", "_".
bool valid_event_name(std::string_view name);

}  // namespace shell
