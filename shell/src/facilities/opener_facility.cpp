#include "facilities.hpp"
#include "shell/app.hpp"

namespace shell {

// Opening addresses comes with the program operations the desktop offers beside it; the shell
// knows them all so that a permission table can refuse them by name.
Facility opener() {
  Facility facility = facilities::known("opener", {"open_url", "open_path", "reveal_item_in_dir"});
  for (auto& operation :
       facilities::known("process", {"spawn", "execute", "write", "kill"}).operations) {
    facility.operations.push_back(std::move(operation));
  }
  return facility;
}

}  // namespace shell
