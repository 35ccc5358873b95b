#include "native_ui.hpp"

#include "menu_builder.hpp"
#include "tray_icon.hpp"

namespace shell::gtk {

namespace {

using EventPtr = Owned<GdkEvent*, gdk_event_free>;

// GTK takes the pop-up's seat and grab from the input event that asked for it, and warns when
// there is none: a call from the page is no input event, so a press of the seat's pointer on
// `surface`, now, stands in for one.
EventPtr pointer_press(GdkWindow* surface) {
  EventPtr event(gdk_event_new(GDK_BUTTON_PRESS));
  event->button.window = GDK_WINDOW(g_object_ref(surface));  // the event's own: freed with it
  event->button.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  gdk_event_set_device(event.get(), gdk_seat_get_pointer(seat));
  return event;
}

}  // namespace

GtkNativeUi::GtkNativeUi(AppWindow& window, Resources& resources)
    : window_(window), resources_(resources) {
  resources_.attach(this);
}

GtkNativeUi::~GtkNativeUi() {
  resources_.clear();
  resources_.attach(nullptr);
  g_source_remove_by_user_data(this);
}

std::expected<std::unique_ptr<NativeTray>, std::string> GtkNativeUi::add_tray(const Tray& tray) {
  auto item = TrayIcon::create(tray, resources_,
                               [this](const Activation& activation) { window_.raise(activation); });
  if (!item) return std::unexpected(std::move(item.error()));
  return std::unique_ptr<NativeTray>(std::move(*item));
}

std::expected<void, std::string> GtkNativeUi::popup(std::shared_ptr<const MenuItem> menu,
                                                    std::optional<Point> at) {
  WebKitWebView* view = window_.web_view();
  GdkWindow* surface = view != nullptr ? gtk_widget_get_window(GTK_WIDGET(view)) : nullptr;
  if (surface == nullptr) return std::unexpected("the window is not shown, so no menu can pop up");
  if (!at) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    Point pointer;
    gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &pointer.x, &pointer.y,
                                   nullptr);
    at = pointer;
  } else {
    // The page speaks physical pixels; GTK places widgets in logical ones.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
    at = Point{.x = at->x / scale, .y = at->y / scale};
  }
  // The previous pop-up, if still open, gives way.
  if (popup_) gtk_widget_destroy(popup_.get());
  popup_.reset(GTK_WIDGET(g_object_ref_sink(build_menu(*menu, resources_))));
  gtk_menu_attach_to_widget(GTK_MENU(popup_.get()), GTK_WIDGET(view), nullptr);
  const GdkRectangle place{.x = at->x, .y = at->y, .width = 1, .height = 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup_.get()), surface, &place, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, pointer_press(surface).get());
  return {};
}

gboolean GtkNativeUi::quit_soon(gpointer self) {
  static_cast<GtkNativeUi*>(self)->window_.close();
  return G_SOURCE_REMOVE;
}

void GtkNativeUi::perform(Predefined action) {
  WebKitWebView* view = window_.web_view();
  const auto edit = [view](const char* command) {
    if (view != nullptr) webkit_web_view_execute_editing_command(view, command);
  };
  switch (action) {
    case Predefined::separator:
      break;
    case Predefined::copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case Predefined::cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case Predefined::paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case Predefined::select_all:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case Predefined::undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case Predefined::redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case Predefined::show_all:
      window_.raise();
      break;
    case Predefined::quit:
      // Not from inside the menu's own signal: the menu is still being taken down.
      g_idle_add(&GtkNativeUi::quit_soon, this);
      break;
  }
}

}  // namespace shell::gtk
