#pragma once

#include "shell/invoke.hpp"

namespace commands {

// The one command handler of the application: recognises the nine command names, decodes their
// arguments, runs the body and answers. Returns false, untouched, for any other name.
bool dispatch(shell::Invoke& call);

}  // namespace commands
