#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/menu_activation.hpp"
#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell::gtk {

// A GTK menu drawn from the model as it is now; picking an item reaches `resources`.
GtkWidget* build_menu(const MenuItem& menu, Resources& resources);

// Picking `entry` (a menu widget or a dbusmenu item, whose `signal` says it was picked) activates
// the model's item; the entry owns the activation.
void connect_activation(gpointer entry, const char* signal, ItemActivation activation);

// The key and modifiers of an accelerator as GTK names them; false when GTK knows no such key.
bool gtk_accelerator(const Accelerator& accelerator, guint& key, GdkModifierType& modifiers);

}  // namespace shell::gtk
