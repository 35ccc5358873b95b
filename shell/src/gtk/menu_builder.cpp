/*
 * Builds GTK menu widgets from the menu model recursively, choosing a widget for each item kind
 * and showing any accelerator on its label. Each leaf except a separator is tied to the model
 * through an activation on the heap, freed along with its signal connection. Accelerator key names
 * are translated from the model's spelling into GDK's.
 */
#include "menu_builder.hpp"

#include <cctype>
#include <memory>

#include "gobject.hpp"

namespace shell::gtk {

namespace {

// Connected swapped, so the activation comes first whatever the signal's own arguments are.
void run_activation(const ItemActivation* activation) {
  (*activation)();
}

// Lays out an optional 16 by 16 icon and the label in one horizontal box; the label is packed at
// the end and expands to take the remaining width.
GtkWidget* icon_item(const MenuItem& item) {
  GtkWidget* widget = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (item.icon) {
    const auto& image = *item.icon;
    // Wraps the model's RGBA pixels in place, 4 bytes per pixel with alpha; the scaled copy no
    // longer depends on them.
    const GObjectPtr<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                 image.height, image.width * 4, nullptr, nullptr));
    // Either can be null (a size GdkPixbuf refuses, no memory for the copy): the item then shows
    // its text alone.
    if (pixbuf) {
      const GObjectPtr<GdkPixbuf> scaled(
          gdk_pixbuf_scale_simple(pixbuf.get(), 16, 16, GDK_INTERP_BILINEAR));
      if (scaled) gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(scaled.get()));
    }
  }
  GtkWidget* label = gtk_accel_label_new(item.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // Tying the label to the item lets it show the accelerator that show_accelerator sets
  // afterwards.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), widget);
  gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widget), box);
  return widget;
}

GtkWidget* leaf(const MenuItem& item) {
  switch (item.kind) {
    case ItemKind::check: {
      GtkWidget* widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
      return widget;
    }
    case ItemKind::icon:
      return icon_item(item);
    case ItemKind::predefined:
      if (item.predefined == Predefined::separator) return gtk_separator_menu_item_new();
      return gtk_menu_item_new_with_label(item.text.c_str());
    // Plain items and any other kind become a labelled item; submenus never get here, as
    // build_menu handles them itself.
    default:
      return gtk_menu_item_new_with_label(item.text.c_str());
  }
}

void show_accelerator(GtkWidget* widget, const MenuItem& item) {
  guint key = 0;
  GdkModifierType modifiers{};
  if (!item.accelerator || !gtk_accelerator(*item.accelerator, key, modifiers)) return;
  // An icon item's child is its box, whose last child is the label icon_item packed; other items
  // hold the label directly.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
  if (GTK_IS_BOX(label)) {
    const GListPtr children(gtk_container_get_children(GTK_CONTAINER(label)));
    label = GTK_WIDGET(g_list_last(children.get())->data);
  }
  if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
}

}  // namespace

void connect_activation(gpointer entry, const char* signal, ItemActivation activation) {
  // The activation is moved to the heap and handed to the connection; the destroy notify takes it
  // back and deletes it when the handler goes, with the widget or on disconnection.
  g_signal_connect_data(
      entry, signal, G_CALLBACK(run_activation),
      hand_over(std::make_unique<ItemActivation>(std::move(activation))),
      [](gpointer handed, GClosure* /*closure*/) { take_back<ItemActivation>(handed).reset(); },
      G_CONNECT_SWAPPED);
}

bool gtk_accelerator(const Accelerator& accelerator, guint& key, GdkModifierType& modifiers) {
  std::string name = accelerator.key;
  // A one-character key is lower-cased, so "S" is looked up as "s".
  if (name.size() == 1)
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  // Multi-letter names the model spells differently are mapped to GDK's names; others, such as
  // "F5" or "Home", pass unchanged.
  if (name == "Enter") name = "Return";
  if (name == "Space") name = "space";
  if (name == "PageUp") name = "Page_Up";
  if (name == "PageDown") name = "Page_Down";
  if (name == "Backspace") name = "BackSpace";
  if (name == "Plus") name = "plus";
  if (name == "Minus") name = "minus";
  if (name == "Comma") name = "comma";
  if (name == "Period") name = "period";
  if (name == "Slash") name = "slash";
  key = gdk_keyval_from_name(name.c_str());
  int mask = 0;
  if (accelerator.control) mask |= GDK_CONTROL_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  modifiers = static_cast<GdkModifierType>(mask);
  // gdk_keyval_from_name gives GDK_KEY_VoidSymbol for a name it does not know; zero is refused as
  // well.
  return key != GDK_KEY_VoidSymbol && key != 0;
}

GtkWidget* build_menu(const MenuItem& menu, Resources& resources) {
  GtkWidget* shell = gtk_menu_new();
  // Submenus recurse; each leaf gets its accelerator shown and, unless it is a separator, an
  // activation owned by its widget.
  for (const auto& item : menu.items) {
    GtkWidget* widget = nullptr;
    if (item->kind == ItemKind::submenu) {
      widget = gtk_menu_item_new_with_label(item->text.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(*item, resources));
    } else {
      widget = leaf(*item);
      show_accelerator(widget, *item);
      if (!GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
        connect_activation(widget, "activate", ItemActivation(item, resources));
      }
    }
    gtk_widget_set_sensitive(widget, item->enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
  }
  // Shows the menu and every item in it, submenus included, as they are already attached.
  gtk_widget_show_all(shell);
  return shell;
}

}  // namespace shell::gtk
