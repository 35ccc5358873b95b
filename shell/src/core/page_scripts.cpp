#include "shell/page_scripts.hpp"

#include "shell/invoke.hpp"

namespace shell {

std::string only_in_app_document(std::string_view script, std::string_view app_origin) {
  // Built from protocol and host rather than taken from location.origin, which is "null" for
  // some custom schemes; the URL parser has already lower-cased the host and dropped a default
  // port, as origin_of does.
  // Strict from the first statement: no function of the shell's gives its caller or itself away
  // to a page that inspects the stack.
  std::string guarded =
      "\"use strict\";\nif (window.top === window && location.protocol + \"//\" + location.host "
      "=== ";
  guarded += Json(std::string(app_origin)).dump();
  guarded += ") {\n";
  guarded += script;
  guarded += "\n}\n";
  return guarded;
}

}  // namespace shell
