#pragma once

#include <libsecret/secret.h>

namespace commands::token_store {

// The schema of the token's item in the Secret Service: the item is the one whose "target" and
// "user" attributes are both the token's.
extern const SecretSchema kTokenSchema;

}  // namespace commands::token_store
