#include "file_drop.hpp"

namespace shell::gtk {

namespace {

GdkAtom uri_list() {
  return gdk_atom_intern_static_string("text/uri-list");
}

bool offers_files(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

// The local files among the dropped addresses; other addresses name no path.
std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  const GStrvPtr uris(gtk_selection_data_get_uris(data));
  if (!uris) return paths;
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
    const GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  return paths;
}

}  // namespace

// The handlers run ahead of the web view's own, which they keep from seeing file drags: the
// view would otherwise hand the files to the page, or navigate to a dropped file.
FileDrop::FileDrop(WebKitWebView* view, Dropped dropped)
    : view_(retain(view)), dropped_(std::move(dropped)) {
  g_signal_connect(view_.get(), "drag-motion", G_CALLBACK(&FileDrop::on_motion), this);
  g_signal_connect(view_.get(), "drag-leave", G_CALLBACK(&FileDrop::on_leave), this);
  g_signal_connect(view_.get(), "drag-drop", G_CALLBACK(&FileDrop::on_drop), this);
  g_signal_connect(view_.get(), "drag-data-received", G_CALLBACK(&FileDrop::on_data), this);
}

FileDrop::~FileDrop() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

gboolean FileDrop::on_motion(GtkWidget* /*widget*/, GdkDragContext* context, gint /*x*/, gint /*y*/,
                             guint time, gpointer /*self*/) {
  if (!offers_files(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDrop::on_leave(GtkWidget* widget, GdkDragContext* context, guint /*time*/,
                        gpointer /*self*/) {
  if (offers_files(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean FileDrop::on_drop(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/,
                           guint time, gpointer /*self*/) {
  if (!offers_files(context)) return FALSE;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void FileDrop::on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                       GtkSelectionData* data, guint /*info*/, guint time, gpointer self) {
  if (!offers_files(context) || gtk_selection_data_get_target(data) != uri_list()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto paths = local_paths(data);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (paths.empty()) return;
  const int scale = gtk_widget_get_scale_factor(widget);
  static_cast<FileDrop*>(self)->dropped_(std::move(paths), Point{.x = x * scale, .y = y * scale});
}

}  // namespace shell::gtk
