#include "resize_edges.hpp"

#include <array>

#include "gobject.hpp"

namespace shell::gtk {

namespace {

constexpr int kEdge = 6;     // logical pixels
constexpr int kCorner = 16;  // the side of a corner's square

struct Edge {
  GdkWindowEdge edge;
  GtkAlign halign;
  GtkAlign valign;
  int width;  // -1 along the whole side
  int height;
  const char* cursor;
};

// Corners last: they lie over the ends of the sides.
constexpr std::array<Edge, 8> kEdges{{
    {.edge = GDK_WINDOW_EDGE_NORTH,
     .halign = GTK_ALIGN_FILL,
     .valign = GTK_ALIGN_START,
     .width = -1,
     .height = kEdge,
     .cursor = "n-resize"},
    {.edge = GDK_WINDOW_EDGE_SOUTH,
     .halign = GTK_ALIGN_FILL,
     .valign = GTK_ALIGN_END,
     .width = -1,
     .height = kEdge,
     .cursor = "s-resize"},
    {.edge = GDK_WINDOW_EDGE_WEST,
     .halign = GTK_ALIGN_START,
     .valign = GTK_ALIGN_FILL,
     .width = kEdge,
     .height = -1,
     .cursor = "w-resize"},
    {.edge = GDK_WINDOW_EDGE_EAST,
     .halign = GTK_ALIGN_END,
     .valign = GTK_ALIGN_FILL,
     .width = kEdge,
     .height = -1,
     .cursor = "e-resize"},
    {.edge = GDK_WINDOW_EDGE_NORTH_WEST,
     .halign = GTK_ALIGN_START,
     .valign = GTK_ALIGN_START,
     .width = kCorner,
     .height = kCorner,
     .cursor = "nw-resize"},
    {.edge = GDK_WINDOW_EDGE_NORTH_EAST,
     .halign = GTK_ALIGN_END,
     .valign = GTK_ALIGN_START,
     .width = kCorner,
     .height = kCorner,
     .cursor = "ne-resize"},
    {.edge = GDK_WINDOW_EDGE_SOUTH_WEST,
     .halign = GTK_ALIGN_START,
     .valign = GTK_ALIGN_END,
     .width = kCorner,
     .height = kCorner,
     .cursor = "sw-resize"},
    {.edge = GDK_WINDOW_EDGE_SOUTH_EAST,
     .halign = GTK_ALIGN_END,
     .valign = GTK_ALIGN_END,
     .width = kCorner,
     .height = kCorner,
     .cursor = "se-resize"},
}};

const Edge& edge_of(GtkWidget* box) {
  return *static_cast<const Edge*>(g_object_get_data(G_OBJECT(box), "shell-resize-edge"));
}

gboolean on_press(GtkWidget* box, GdkEventButton* event, gpointer window) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_resize_drag(GTK_WINDOW(window), edge_of(box).edge,
                               static_cast<int>(event->button), static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  return TRUE;
}

void on_realize(GtkWidget* box, gpointer /*unused*/) {
  GdkWindow* window = gtk_widget_get_window(box);
  GObjectPtr<GdkCursor> cursor(
      gdk_cursor_new_from_name(gdk_window_get_display(window), edge_of(box).cursor));
  gdk_window_set_cursor(window, cursor.get());
}

gboolean on_window_state(GtkWidget* /*window*/, GdkEventWindowState* event, gpointer overlay) {
  const bool edges =
      (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) == 0;
  const GListPtr children(gtk_container_get_children(GTK_CONTAINER(overlay)));
  for (GList* child = children.get(); child != nullptr; child = child->next) {
    auto* widget = GTK_WIDGET(child->data);
    if (g_object_get_data(G_OBJECT(widget), "shell-resize-edge") != nullptr) {
      gtk_widget_set_visible(widget, edges);
    }
  }
  return FALSE;
}

}  // namespace

GtkWidget* with_resize_edges(GtkWindow* window, GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  for (const Edge& edge : kEdges) {
    // An event box with its own window, so that it can carry the edge's cursor, and nothing
    // painted: the page shows through.
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
    gtk_widget_set_halign(box, edge.halign);
    gtk_widget_set_valign(box, edge.valign);
    gtk_widget_set_size_request(box, edge.width, edge.height);
    g_object_set_data(G_OBJECT(box), "shell-resize-edge", const_cast<Edge*>(&edge));
    g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), window);
    g_signal_connect_after(box, "realize", G_CALLBACK(on_realize), nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
  }
  g_signal_connect_object(window, "window-state-event", G_CALLBACK(on_window_state), overlay,
                          static_cast<GConnectFlags>(0));
  return overlay;
}

}  // namespace shell::gtk
