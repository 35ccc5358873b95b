#include <algorithm>
#include <stdexcept>
#include <string>

#include "shell/facilities.hpp"
#include "shell/text.hpp"

namespace shell::facilities {

Facility known(std::string_view group, std::initializer_list<std::string_view> operations) {
  Facility facility;
  facility.operations.reserve(operations.size());
  for (const auto operation : operations) {
    facility.operations.push_back(
        {.name = std::string(group) + "." + std::string(operation), .body = {}});
  }
  return facility;
}

void offer(Facility& facility, std::string_view operation, OperationBody body) {
  const auto known_operation = std::ranges::find(facility.operations, operation, &Operation::name);
  // A name the shell does not know would make a new operation that no permission table names: a
  // fault in the shell's own facilities, which stops it before any window opens.
  if (known_operation == facility.operations.end()) {
    throw std::logic_error("the shell offers " + std::string(operation) +
                           ", which it does not know");
  }
  known_operation->body = std::move(body);
}

std::string json_quoted(std::string_view text) {
  return text::lossy_dump(Json(text));
}

std::vector<Facility> builtin() {
  std::vector<Facility> all;
  all.push_back(app());
  all.push_back(event());
  all.push_back(image());
  all.push_back(menu());
  all.push_back(path());
  all.push_back(resources());
  all.push_back(tray());
  all.push_back(webview());
  all.push_back(window());
  return all;
}

}  // namespace shell::facilities
