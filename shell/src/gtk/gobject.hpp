#pragma once

#include <glib-object.h>
#include <glib.h>

#include <shell/owned.hpp>

namespace shell::gtk {

template <class T>
using GObjectPtr = Owned<T*, g_object_unref>;

// Takes a new reference for an owner of its own.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

using GCharPtr = Owned<gchar*, g_free>;
using GErrorPtr = Owned<GError*, g_error_free>;
using GBytesPtr = Owned<GBytes*, g_bytes_unref>;
using GVariantPtr = Owned<GVariant*, g_variant_unref>;
using GVariantIterPtr = Owned<GVariantIter*, g_variant_iter_free>;
using GStrvPtr = Owned<gchar**, g_strfreev>;
// The list alone: its elements are not its own.
using GListPtr = Owned<GList*, g_list_free>;

// Owns a variant that may still be floating: a reference of one's own either way.
inline GVariantPtr own_variant(GVariant* value) {
  return GVariantPtr(g_variant_ref_sink(value));
}

}  // namespace shell::gtk
