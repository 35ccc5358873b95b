#include <glib.h>

#include <memory>

#include "token_store/platform.hpp"
#include "token_store/queued_token_calls.hpp"
#include "token_store/secret_service.hpp"

namespace commands::token_store {

namespace {

using Finish = std::move_only_function<void()>;

// The window's thread runs the default main context: a finish queued there runs from its loop.
void on_window_thread(Finish finish) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<Finish*>(data))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Finish>(std::move(finish)).release(),
      [](gpointer data) { std::unique_ptr<Finish>(static_cast<Finish*>(data)).reset(); });
}

}  // namespace

std::unique_ptr<TokenStore> platform_store() {
  return std::make_unique<SecretServiceStore>();
}

// A stalled Secret Service holds each call up to the store's bound: the calls wait on a thread of
// their own instead of the window's.
std::unique_ptr<TokenCalls> platform_token_calls() {
  return std::make_unique<QueuedTokenCalls>(&on_window_thread);
}

}  // namespace commands::token_store
