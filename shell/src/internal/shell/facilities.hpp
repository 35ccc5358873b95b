#pragma once

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/arguments.hpp"
#include "shell/facility.hpp"
#include "shell/window.hpp"

namespace shell::facilities {

// The arguments of a shell operation, where a null member is an argument left out.
inline Arguments arguments(const Invoke& call) {
  return Arguments(call, NullMember::absent);
}

// Every operation of `group` known to the shell, none offered yet.
Facility known(std::string_view group, std::initializer_list<std::string_view> operations);

// Offers `operation` ("group.operation") with `body`; throws std::logic_error unless `facility`
// knows it.
void offer(Facility& facility, std::string_view operation, OperationBody body);

Facility app();
Facility event();
Facility image();
Facility menu();
Facility path();
Facility resources();
Facility tray();
Facility webview();
Facility window();

// The shell's own facilities, in the order their page scripts are injected.
std::vector<Facility> builtin();

// The opener's operation that opens an address; new-window requests of the page go to it too.
inline constexpr std::string_view kOpenUrl = "opener.open_url";

// Why the opener refuses `url`, or nothing when it admits it.
std::expected<void, std::string> check_address(std::string_view url);

// Runs `body` for a call whose optional `label` argument names the calling window, its own when
// absent; a call naming any other window is refused.
OperationBody for_calling_window(OperationBody body);

// Page input quoted as a JSON string, for error texts.
std::string json_quoted(std::string_view text);

Json to_json(Point point);
Json to_json(Size size);

}  // namespace shell::facilities
