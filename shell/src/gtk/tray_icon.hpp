#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "activation.hpp"
#include "dbus_object.hpp"
#include "shell/objects.hpp"
#include "shell/resources.hpp"
#include "tray_bus.hpp"
#include "tray_menu.hpp"

namespace shell::gtk {

// A tray icon as a StatusNotifierItem, under a bus name of its own
// (org.kde.StatusNotifierItem-<pid>-<n>) on a connection of its own (`TrayBus`), with its menu
// beside it. The desktop's tray (a StatusNotifierHost) draws it; its clicks come back as method
// calls.
class TrayIcon final : public NativeTray {
 public:
  // `activate` runs when the user's primary click is the shell's own to answer, with the token
  // the tray handed over for that click, if any. Fails only where there is no session bus;
  // without a watcher yet, the icon waits for one.
  using Activate = std::function<void(const Activation&)>;
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(const Tray& tray,
                                                                      Resources& resources,
                                                                      Activate activate);

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon() override;

  void refresh() override;
  void menu_changed(const MenuItem& item) override;

 private:
  TrayIcon(const Tray& tray, Resources& resources, Activate activate);

  void connected(GDBusConnection* bus);
  void lost();
  GVariantPtr property(std::string_view name) const;
  GVariantPtr read_by(std::string_view name, std::string_view sender) const;
  const char* status() const;
  // Whether the tray opens the menu on the primary click, rather than asking the icon.
  bool menu_opens() const;
  void activated(DBusCall& call);
  void take_token(DBusCall& call);
  void clicked(const char* button, DBusCall& call);

  const Tray& tray_;
  Resources& resources_;
  Activate activate_;
  // The tray's proof that a person clicked, for the window the next activation raises.
  Activation token_;
  std::string name_;
  TrayMenu menu_;
  const MenuItem* shown_menu_ = nullptr;
  DBusObject item_;
  TrayBus tray_bus_;  // last: it calls back into the members above
};

}  // namespace shell::gtk
