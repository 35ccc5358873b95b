#include "page_source.hpp"

namespace orvane {

shell::PageSource page_source() {
  return shell::DevServer{.url = "http://localhost:1420"};
}

}  // namespace orvane
