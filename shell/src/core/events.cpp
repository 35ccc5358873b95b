/*
 * Keeps one message sink per window label and a table of page listeners, and turns each emitted
 * event into one JSON message for each window that has matching listeners. attach and detach
 * register a window's sink, and detach also drops that window's listeners through forget. listen
 * checks per-page and per-event limits and then hands out an id from a running counter; unlisten
 * removes a listener by that id. emit and emit_to both go through deliver and differ only in
 * whether one window label filters the sinks.
 */
#include "shell/events.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "shell/text.hpp"

namespace shell {

// A second attach under the same label replaces the earlier sink; the window's listeners are kept.
void Events::attach(std::string window_label, Sink sink) {
  sinks_.insert_or_assign(std::move(window_label), std::move(sink));
}

void Events::detach(std::string_view window_label) {
  if (const auto sink = sinks_.find(window_label); sink != sinks_.end()) sinks_.erase(sink);
  forget(window_label);
}

std::expected<std::uint64_t, std::string> Events::listen(Scope scope, std::string_view window_label,
                                                         std::string event, std::uint64_t handler) {
  // of_page counts every listener of this window, whatever its scope or event; of_event counts
  // only those with the same scope and event name. Example: with 1024 listeners for "tick", the
  // next listen for "tick" is refused while a listen for another name still succeeds.
  std::size_t of_page = 0;
  std::size_t of_event = 0;
  for (const auto& [id, listener] : listeners_) {
    if (listener.window_label != window_label) continue;
    ++of_page;
    if (listener.scope == scope && listener.event == event) ++of_event;
  }
  static_assert(kMaxListenersPerPage == 4096 && kMaxListenersPerEvent == 1024,
                "the error texts name the limits");
  if (of_page >= kMaxListenersPerPage) {
    return std::unexpected("the page already has 4096 listeners, the most it may have");
  }
  if (of_event >= kMaxListenersPerEvent) {
    return std::unexpected("the page already has 1024 listeners for \"" + event +
                           "\", the most one event may have");
  }
  // One counter serves all windows and scopes, so an id names a single listener and unlisten can
  // find it by id alone.
  const std::uint64_t id = next_id_++;
  listeners_.emplace(id, Listener{.scope = scope,
                                  .window_label = std::string(window_label),
                                  .event = std::move(event),
                                  .handler = handler});
  return id;
}

bool Events::unlisten(Scope scope, std::string_view event, std::uint64_t id) {
  const auto listener = listeners_.find(id);
  // Besides the id, the scope and event name must match the stored listener; a right id given with
  // a wrong event name returns false and leaves the listener in place.
  if (listener == listeners_.end() || listener->second.scope != scope ||
      listener->second.event != event) {
    return false;
  }
  listeners_.erase(listener);
  return true;
}

void Events::forget(std::string_view window_label) {
  std::erase_if(listeners_,
                [&](const auto& entry) { return entry.second.window_label == window_label; });
}

void Events::emit(std::string_view event, const Json& payload) {
  deliver(nullptr, event, payload);
}

void Events::emit_to(std::string_view window_label, std::string_view event, const Json& payload) {
  const std::string label(window_label);
  deliver(&label, event, payload);
}

// A null only_window sends to every sink. For each window, only its event-scope listeners for this
// name are gathered, each as [id, handler], and a window with none gets no message. Example:
// {"event":"tick","payload":1,"listeners":[[5,12]]}.
void Events::deliver(const std::string* only_window, std::string_view event, const Json& payload) {
  for (const auto& [label, sink] : sinks_) {
    if (only_window != nullptr && *only_window != label) continue;
    Json listeners = Json::array();
    for (const auto& [id, listener] : listeners_) {
      if (listener.scope == Scope::event && listener.window_label == label &&
          listener.event == event) {
        listeners.push_back(Json::array({id, listener.handler}));
      }
    }
    if (listeners.empty()) continue;
    const Json message{{"event", event}, {"payload", payload}, {"listeners", std::move(listeners)}};
    sink(text::lossy_dump(message));
  }
}

bool valid_event_name(std::string_view name) {
  // Each character is cast to unsigned char before isalnum, so bytes above 127 are passed as
  // non-negative values and are refused.
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace shell
