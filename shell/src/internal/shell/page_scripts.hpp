#pragma once

#include <string>
#include <string_view>

namespace shell {

// `script`, made to run only in the top document of `app_origin` ("scheme://host[:port]", as
// origin_of gives it): web views inject by address patterns that cannot tell ports apart, and
// a page of another origin must not even see the bridge.
std::string only_in_app_document(std::string_view script, std::string_view app_origin);

}  // namespace shell
