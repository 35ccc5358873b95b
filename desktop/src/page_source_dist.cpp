#include "page_source.hpp"

namespace orvane {

shell::PageSource page_source() {
  return shell::PageFolder{.folder = "dist"};
}

}  // namespace orvane
