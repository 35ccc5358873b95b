#pragma once

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"
#include "shell/window.hpp"

namespace shell::facilities {

class Arguments;

// Every operation of `group` known to the shell, none offered yet.
Facility known(std::string_view group, std::initializer_list<std::string_view> operations);

// Offers `operation` ("group.operation", already known to `facility`) with `body`.
void offer(Facility& facility, std::string_view operation, OperationBody body);

Facility app();
Facility event();
Facility path();
Facility resources();
Facility webview();
Facility window();

// The shell's own facilities, in the order their page scripts are injected.
std::vector<Facility> builtin();

// Why the opener refuses `url`, or nothing when it admits it.
std::expected<void, std::string> check_address(std::string_view url);

// A call's optional `label` argument must name the calling window.
std::expected<void, std::string> check_window_label(const Arguments& args, const Window& window);

// Page input quoted as a JSON string, for error texts.
std::string json_quoted(std::string_view text);

Json to_json(Point point);
Json to_json(Size size);

}  // namespace shell::facilities
