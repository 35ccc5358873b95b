#pragma once

#include <libsecret/secret.h>

#include "shell/owned.hpp"

// Owners of the GLib and libsecret objects that the Secret Service store and its tests hold.
namespace commands::token_store {

// A search's answer: the list and a reference to each item in it.
inline void free_items(GList* items) {
  g_list_free_full(items, g_object_unref);
}

template <class T>
using ObjectPtr = shell::Owned<T*, g_object_unref>;
using ErrorPtr = shell::Owned<GError*, g_error_free>;
using ValuePtr = shell::Owned<SecretValue*, secret_value_unref>;
using AttributesPtr = shell::Owned<GHashTable*, g_hash_table_unref>;
using ItemListPtr = shell::Owned<GList*, free_items>;
using VariantPtr = shell::Owned<GVariant*, g_variant_unref>;

}  // namespace commands::token_store
