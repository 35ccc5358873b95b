// A window to drag files from: pressing the mouse on it and moving away starts a drag that offers
// the files named on the command line as a URI list, as a file manager does. It prints "accepted"
// once the window under the pointer says it would take the drop, and ends when the drag is over,
// with status 0 if the drop was taken.
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<gchar*> uris;
int status = 1;

void give_files(GtkWidget* /*widget*/, GdkDragContext* /*context*/, GtkSelectionData* data,
                guint /*info*/, guint /*time*/, gpointer /*unused*/) {
  gtk_selection_data_set_uris(data, uris.data());
}

void action_changed(GdkDragContext* /*context*/, GdkDragAction action, gpointer /*unused*/) {
  if (action == 0) return;
  g_print("accepted\n");
  fflush(stdout);
}

void began(GtkWidget* /*widget*/, GdkDragContext* context, gpointer /*unused*/) {
  g_signal_connect(context, "action-changed", G_CALLBACK(action_changed), nullptr);
}

void finished(GtkWidget* /*widget*/, GdkDragContext* context, gpointer /*unused*/) {
  status = gdk_drag_context_get_dest_window(context) != nullptr ? 0 : 1;
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
  uris.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_files), nullptr);
  g_signal_connect(area, "drag-begin", G_CALLBACK(began), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(finished), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  for (gchar* uri : uris) g_free(uri);
  return status;
}
