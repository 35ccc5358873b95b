#include "web_process_recovery.hpp"

#include <cstdio>
#include <string_view>

#include "shell/origin.hpp"

namespace shell::gtk {

namespace {

std::string_view reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the application";
  }
  return "ended for an unknown reason";
}

GtkWidget* labelled_button(std::string_view text, GCallback on_clicked, gpointer self) {
  GtkWidget* button = gtk_button_new_with_mnemonic(std::string(text).c_str());
  g_signal_connect_swapped(button, "clicked", on_clicked, self);
  return button;
}

}  // namespace

WebProcessRecovery::WebProcessRecovery(AppWindow& window, Router& router, const AppConfig& config)
    : window_(window),
      router_(router),
      view_(retain(window.web_view())),
      url_(page_url(config.page_source, config.windows.front().page)) {
  g_signal_connect(view_.get(), "web-process-terminated",
                   G_CALLBACK(&WebProcessRecovery::on_terminated), this);
  g_signal_connect(window_.native(), "destroy",
                   G_CALLBACK(&WebProcessRecovery::on_window_destroyed), this);
}

WebProcessRecovery::~WebProcessRecovery() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  if (window_.native() != nullptr) g_signal_handlers_disconnect_by_data(window_.native(), this);
}

void WebProcessRecovery::on_terminated(WebKitWebView* /*view*/,
                                       WebKitWebProcessTerminationReason reason, gpointer self) {
  auto& recovery = *static_cast<WebProcessRecovery*>(self);
  const bool recover = recovery.crash_loop_.recover_after_death();
  const std::string_view why = reason_text(reason);
  std::fprintf(stderr, "the page's web process %.*s: %s\n", static_cast<int>(why.size()),
               why.data(),
               recover ? "loading the page again" : "it keeps ending, so the interface is stopped");
  std::fflush(stderr);
  // What the dead document held goes now, whether or not a new one comes.
  recovery.router_.forget_page(recovery.window_.label());
  if (recover) {
    recovery.reload();
  } else {
    recovery.show_stopped();
  }
}

// The window's content goes with the window; kept out of it, it would outlive the window.
void WebProcessRecovery::on_window_destroyed(GtkWidget* /*window*/, gpointer self) {
  auto& recovery = *static_cast<WebProcessRecovery*>(self);
  recovery.message_ = nullptr;
  if (recovery.content_) gtk_widget_destroy(recovery.content_.get());
  recovery.content_.reset();
}

void WebProcessRecovery::reload() {
  webkit_web_view_load_uri(view_.get(), url_.c_str());
}

void WebProcessRecovery::show_stopped() {
  GtkWindow* window = window_.native();
  if (window == nullptr || message_ != nullptr) return;
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  content_ = retain(content);
  gtk_container_remove(GTK_CONTAINER(window), content);

  GtkWidget* title = gtk_label_new(nullptr);
  GCharPtr markup(
      g_markup_printf_escaped("<big><b>%s</b></big>", std::string(kStoppedTitle).c_str()));
  gtk_label_set_markup(GTK_LABEL(title), markup.get());
  GtkWidget* text = gtk_label_new(std::string(kStoppedText).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 50);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  GtkWidget* retry = labelled_button("_Try again", G_CALLBACK(+[](gpointer self) {
                                       static_cast<WebProcessRecovery*>(self)->try_again();
                                     }),
                                     this);
  GtkWidget* quit = labelled_button(
      "_Quit", G_CALLBACK(+[](gpointer self) { static_cast<WebProcessRecovery*>(self)->quit(); }),
      this);
  gtk_container_add(GTK_CONTAINER(buttons), retry);
  gtk_container_add(GTK_CONTAINER(buttons), quit);

  message_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_valign(message_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(message_, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(message_), title);
  gtk_container_add(GTK_CONTAINER(message_), text);
  gtk_container_add(GTK_CONTAINER(message_), buttons);
  gtk_container_add(GTK_CONTAINER(window), message_);
  gtk_widget_show_all(message_);
  window_.raise();
  gtk_widget_grab_focus(retry);
}

void WebProcessRecovery::try_again() {
  GtkWindow* window = window_.native();
  if (window == nullptr || message_ == nullptr) return;
  gtk_widget_destroy(message_);
  message_ = nullptr;
  gtk_container_add(GTK_CONTAINER(window), content_.get());
  content_.reset();
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  crash_loop_.forgive();
  reload();
}

void WebProcessRecovery::quit() {
  gave_up_ = true;
  if (window_.native() != nullptr) gtk_widget_destroy(GTK_WIDGET(window_.native()));
}

}  // namespace shell::gtk
