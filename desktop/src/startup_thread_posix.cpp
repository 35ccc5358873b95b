#include <pthread.h>

#include <cstring>
#include <memory>

#include "startup_thread.hpp"

namespace orvane {

namespace {

std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

struct AttrDestroy {
  void operator()(pthread_attr_t* attributes) const { pthread_attr_destroy(attributes); }
};

void* run_work(void* work) {
  (*static_cast<std::move_only_function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread(std::size_t stack_size,
                                               std::move_only_function<void()> work) {
  pthread_attr_t attributes;
  if (const int code = pthread_attr_init(&attributes); code != 0) {
    return std::unexpected(os_error(code));
  }
  const std::unique_ptr<pthread_attr_t, AttrDestroy> owned(&attributes);
  if (const int code = pthread_attr_setstacksize(&attributes, stack_size); code != 0) {
    return std::unexpected(os_error(code));
  }
  pthread_t thread{};
  if (const int code = pthread_create(&thread, &attributes, &run_work, &work); code != 0) {
    return std::unexpected(os_error(code));
  }
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace orvane
