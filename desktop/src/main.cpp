#include "lib.hpp"

int main() {
  orvane::run();
}
