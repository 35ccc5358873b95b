# Writes the script file INPUT into OUTPUT as `inline constexpr std::string_view NAME` in the
# namespace shell::js, so that the shell carries its page scripts without reading files at run time.
file(READ "${INPUT}" text)
string(FIND "${text}" ")__js__" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )__js__")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; edit that file instead.
#pragma once

#include <string_view>

namespace shell::js {
inline constexpr std::string_view ${NAME} = R\"__js__(${text})__js__\";
}  // namespace shell::js
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
