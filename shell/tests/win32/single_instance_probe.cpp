// A later start of an application, for the single-instance tests: claims the instance named on
// the command line and ends with 0 when the running one took over, 3 when it would open a window
// of its own.
#include <string>

#include "win32/single_instance.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const shell::win32::SingleInstance instance{std::string(argv[1])};
  return instance.handed_over() ? 0 : 3;
}
