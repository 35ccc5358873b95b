// The token store on a private bus with no Secret Service on it (with-keyring --bus-only).
#include <gtest/gtest.h>

#include <string>

#include "keyring.hpp"

namespace commands::token_store {
namespace {

template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  if (result) ADD_FAILURE() << "answered a value instead of an error";
  return result ? std::string() : result.error();
}

TEST(NoSecretService, EveryCallSaysSoAtOnce) {
  // The bus's own answer, not the bound running out; the token is nowhere in it.
  const std::string expected =
      "Secret Service error: The name org.freedesktop.secrets was not provided by any .service "
      "files";
  for (const std::string& error :
       {error_of(store.save(kTellTale)), error_of(store.load()), error_of(store.remove())}) {
    EXPECT_EQ(error, expected);
  }
}

}  // namespace
}  // namespace commands::token_store
