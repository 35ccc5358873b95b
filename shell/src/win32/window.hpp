#pragma once

#include <windows.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/config.hpp"
#include "shell/owned.hpp"
#include "shell/window.hpp"
#include "shell/window_gestures.hpp"

namespace shell::win32 {

// The web view a window hosts, as the window sees it.
class HostedView {
 public:
  virtual ~HostedView() = default;
  // The window's client area changed: the view fills it.
  virtual void fit(const RECT& client) = 0;
  // The window moved on the screen, or took the focus.
  virtual void window_moved() = 0;
  virtual void window_focused() = 0;
  // The window is being destroyed, its children still exist: the view lets go of them now.
  virtual void window_closing() = 0;
  // The window was minimised (false) or shows its content again (true).
  virtual void set_shown(bool shown) = 0;
  // The page's background changed with the system's app theme: the view paints the new one.
  virtual void background_changed() = 0;
  // The window's DPI or the system's text size changed: the view scales its page anew.
  virtual void scale_changed() = 0;
  // A timer the view set on the window went off.
  virtual void timer_fired(UINT_PTR timer) = 0;
  // The view's place in the client area, physical pixels.
  virtual Rect bounds() const = 0;
  virtual std::expected<void, std::string> toggle_devtools() = 0;
};

// The application window: a top-level Win32 window set up from its configuration. Without
// decorations it has no system frame or caption but keeps the desktop's shadow, resize edges,
// snapping and minimum size. Sizes are logical pixels, scaled to the monitor's DPI.
class AppWindow final : public Window {
 public:
  // Created hidden; `show` presents it once its content is in place.
  static std::expected<std::unique_ptr<AppWindow>, std::string> create(const WindowConfig& config);

  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow() override;

  std::string_view label() const override { return config_.label; }
  void toggle_maximize() override;
  WindowState state() const override;
  Screen screen() const override;
  std::expected<void, std::string> toggle_devtools() override;

  // Presents the window, once: later calls leave it as the person has it.
  void show();
  HWND native() const { return window_; }
  // The colour the window and its view paint until the page does, if the configuration has one.
  std::optional<COLORREF> background() const { return background_; }

  // The entry for a person's own gesture on an element the page marked, for the web view host
  // to call when its gesture script reports one (see shell/src/js/window_gestures.js); it is
  // never reachable from the router. Each gesture takes the road the system's own caption
  // takes: a move is a caption press (WM_NCLBUTTONDOWN, HTCAPTION), so snapping and the system
  // menu work as in any window, and only while the primary button is really held; the controls
  // are the caption buttons' system commands. Acts once the message loop runs.
  void handle_gesture(WindowGesture gesture);

  // Restores the window when minimised and brings it to the front.
  void raise();

  // From now until `detach`, the window keeps `view` filling its client area.
  void attach(HostedView& view);
  void detach() { view_ = nullptr; }

 private:
  explicit AppWindow(WindowConfig config) : config_(std::move(config)) {}

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT hit_test(LPARAM lparam) const;
  void limit_tracking_size(MINMAXINFO& limits) const;
  SIZE window_size_for(Size content, UINT dpi) const;

  void paint_background(std::optional<COLORREF> color);
  void follow_desktop_theme();
  void fit_view() const;
  // Frameless, resizable and not maximised: the edges resize the window.
  bool has_resize_band() const;

  WindowConfig config_;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  // Cleared when the window is destroyed, by the user closing it or by the destructor.
  HWND window_ = nullptr;
  HostedView* view_ = nullptr;
  std::optional<COLORREF> background_;
  // The window class's brush while the window lives: what the client area shows before the view.
  Owned<HBRUSH, DeleteObject> background_brush_;
};

}  // namespace shell::win32
