/*
 * Marks the entry into main, then hands control to run.
 */
#include "lib.hpp"
#include "shell/startup_marks.hpp"

int main() {
  shell::mark_startup("main");
  orvane::run();
}
