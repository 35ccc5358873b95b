#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "activation.hpp"
#include "gobject.hpp"

namespace shell::gtk {

// One instance of the application per desktop session, through the identifier's unique name on
// the session bus. A later start hands the running instance an activation, with its launcher's
// token, and ends; an instance that does not answer within a bound is passed over, and the new
// start runs on its own.
class SingleInstance {
 public:
  SingleInstance(const std::string& identifier, const Activation& this_start);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // True when the running instance took this start over: the caller ends at once.
  bool handed_over() const { return handed_over_; }

  // Called on the event loop whenever a later start asks for the window, with what that start
  // brought from its launcher.
  void on_activate(std::function<void(const Activation&)> activate) {
    activate_ = std::move(activate);
  }

 private:
  static void on_activate_signal(GApplication* application, gpointer self);
  static void on_present_action(GSimpleAction* action, GVariant* parameter, gpointer self);

  GObjectPtr<GApplication> application_;
  bool handed_over_ = false;
  std::function<void(const Activation&)> activate_;
};

}  // namespace shell::gtk
