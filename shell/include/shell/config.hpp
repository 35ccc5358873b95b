#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse domain name; names the app's folders
  // The name of the app's desktop entry, without ".desktop": docks match the running window to
  // its launcher and icon by it (the window's Wayland application id and X11 class). Empty: the
  // toolkit's own choice.
  std::string desktop_entry;
};

// The page comes from a development server (with hot reload) ...
struct DevServer {
  std::string url;  // origin only, for example "http://localhost:1420"
};

// ... or from the built page files in a folder beside the executable, served through the shell's
// own URI scheme.
struct PageFolder {
  std::string folder;  // relative to the executable's folder
};

using PageSource = std::variant<DevServer, PageFolder>;

struct Size {
  int width = 0;
  int height = 0;

  bool operator==(const Size&) const = default;
};

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The page's own background on a light and on a dark desktop: the window shows it until the page
// paints, so no frame of another colour comes first.
struct Background {
  Color light;
  Color dark;
};

// Settings of one window. Sizes are logical pixels of the content area. Settings not listed are
// the shell's own choice; developer tools, for one, are available when the page comes from a
// development server and never otherwise.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  // path of the page inside the page source, for example "index.html"
  Size size;
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  std::optional<Background> background;
  bool centered = false;
  bool decorations = true;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  // A see-through window. No backend offers it yet: `Builder::run` refuses it.
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  // Kept out of screenshots and screen sharing. No backend offers it yet: refused.
  bool content_protected = false;
  bool drag_drop = true;
  // Private browsing: the web view keeps cookies, storage and caches in memory only. Off, it keeps
  // them in the app's own folders (named by the identity's identifier).
  bool incognito = false;
  // Browser extensions in the web view. No backend offers them: refused.
  bool browser_extensions = false;
  // Ctrl with plus, minus or 0, and Ctrl with the wheel, zoom the page. Off, they reach the page
  // as ordinary input and the zoom stays put. No backend offers it on yet: refused.
  bool zoom_hotkeys = false;
  bool javascript_disabled = false;
};

struct Security {
  std::optional<std::string> content_security_policy;
};

// Shell operations ("facility.operation") that pages in the listed windows may call while they
// show the application's own page. Every other known operation is refused.
struct Capability {
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

// Memory the C library's allocator keeps for the next large allocation instead of handing it back
// to the system when it is freed, so that answers of many MiB in a row do not fault every page in
// again. It is process-wide, so the application chooses it. The GTK backend applies it; on
// Windows it is ignored, as the process heap has no setting of either bound.
struct KeptHeap {
  // The most the allocator takes as its threshold for a mapping of its own.
  static constexpr int kMostLargestAllocationMib = 32;
  // Beyond this the bound would keep nearly everything a process frees.
  static constexpr int kMostFreedMib = 1024;

  // Allocations up to this size come from the heap instead of a mapping of their own, which
  // freeing would unmap.
  int largest_allocation_mib = 0;
  // Freed memory up to this much stays in the heap while the window is mapped; all of it goes
  // back to the system when the window is unmapped (minimised or hidden).
  int freed_mib = 0;
};

struct AppConfig {
  Identity identity;
  // The name of the page's global through which it reaches the shell (`window.{page_global}`); a
  // JavaScript identifier. The shell's own events and handlers in the page are named after it.
  std::string page_global;
  // How this build is packaged, as app.bundle_type reports it: "deb", "nsis", or none for a build
  // that no installer carries.
  std::optional<std::string> bundle_type;
  PageSource page_source;
  std::vector<WindowConfig> windows;
  Security security;
  std::vector<Capability> capabilities;
  // None: the shell leaves the C library's allocator as it is.
  std::optional<KeptHeap> kept_heap;
};

}  // namespace shell
