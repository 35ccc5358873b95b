#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "shell/facility.hpp"

namespace shell::facilities {

// Every operation of `group` known to the shell, none offered yet.
Facility known(std::string_view group, std::initializer_list<std::string_view> operations);

// Offers `operation` ("group.operation", already known to `facility`) with `body`.
void offer(Facility& facility, std::string_view operation, OperationBody body);

Facility app();
Facility window();

// The shell's own facilities, in the order their page scripts are injected.
std::vector<Facility> builtin();

}  // namespace shell::facilities
