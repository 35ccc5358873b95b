// A launcher as a desktop's dock or menu is one: a red window that, when a person clicks it, asks
// the desktop for the token that lets the program it starts come to the front (Wayland's
// activation token, or X11's startup id with the click's time) and prints it. It stays open, a
// window for the started program to come in front of, until it is ended.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

gboolean on_click(GtkWidget* /*window*/, GdkEventButton* /*event*/, gpointer /*unused*/) {
  GAppInfo* app = g_app_info_create_from_commandline(
      "orvane-e2e", "Orvane e2e", G_APP_INFO_CREATE_SUPPORTS_STARTUP_NOTIFICATION, nullptr);
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  gchar* token =
      g_app_launch_context_get_startup_notify_id(G_APP_LAUNCH_CONTEXT(context), app, nullptr);
  std::printf("%s\n", token != nullptr ? token : "");
  std::fflush(stdout);
  g_free(token);
  g_object_unref(context);
  g_object_unref(app);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "launcher");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background-color: #ff0000; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(on_click), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
