#include "wayland_outputs.hpp"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "shell/owned.hpp"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace shell::gtk {

namespace {

using EventQueue = Owned<wl_event_queue*, wl_event_queue_destroy>;
using DisplayWrapper = Owned<wl_display*, wl_proxy_wrapper_destroy>;
using Registry = Owned<wl_registry*, wl_registry_destroy>;

// An output bound at a version that has the request lets the compositor free it as well.
void release_output(wl_output* output) {
  if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output);
  } else {
    wl_output_destroy(output);
  }
}

struct BoundOutput {
  Owned<wl_output*, release_output> proxy;
  // Declared after the output it describes, so that it goes first.
  Owned<zxdg_output_v1*, zxdg_output_v1_destroy> layout;
  OutputMode mode;
  GdkRectangle logical{};
  bool turned = false;  // a quarter turn either way: the mode's sides swap on the screen
  bool placed = false;  // the compositor gave the output's logical size
};

struct Globals {
  std::vector<std::unique_ptr<BoundOutput>> outputs;
  Owned<zxdg_output_manager_v1*, zxdg_output_manager_v1_destroy> layouts;
};

void on_geometry(void* data, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                 int32_t /*width_mm*/, int32_t /*height_mm*/, int32_t /*subpixel*/,
                 const char* make, const char* model, int32_t transform) {
  auto& output = *static_cast<BoundOutput*>(data);
  output.mode.make = make == nullptr ? "" : make;
  output.mode.model = model == nullptr ? "" : model;
  output.turned = (transform % 2) != 0;
}

void on_mode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
             int32_t /*refresh*/) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto& output = *static_cast<BoundOutput*>(data);
  output.mode.width = width;
  output.mode.height = height;
}

void on_done(void* /*data*/, wl_output* /*output*/) {}
void on_scale(void* /*data*/, wl_output* /*output*/, int32_t /*factor*/) {}
void on_name(void* /*data*/, wl_output* /*output*/, const char* /*name*/) {}
void on_description(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

constexpr wl_output_listener kOutputListener{.geometry = &on_geometry,
                                             .mode = &on_mode,
                                             .done = &on_done,
                                             .scale = &on_scale,
                                             .name = &on_name,
                                             .description = &on_description};

void on_logical_position(void* data, zxdg_output_v1* /*layout*/, int32_t x, int32_t y) {
  auto& output = *static_cast<BoundOutput*>(data);
  output.logical.x = x;
  output.logical.y = y;
}

void on_logical_size(void* data, zxdg_output_v1* /*layout*/, int32_t width, int32_t height) {
  auto& output = *static_cast<BoundOutput*>(data);
  output.logical.width = width;
  output.logical.height = height;
  output.placed = width > 0 && height > 0;
}

void on_layout_done(void* /*data*/, zxdg_output_v1* /*layout*/) {}
void on_layout_name(void* /*data*/, zxdg_output_v1* /*layout*/, const char* /*name*/) {}
void on_layout_description(void* /*data*/, zxdg_output_v1* /*layout*/,
                           const char* /*description*/) {}

constexpr zxdg_output_v1_listener kLayoutListener{.logical_position = &on_logical_position,
                                                  .logical_size = &on_logical_size,
                                                  .done = &on_layout_done,
                                                  .name = &on_layout_name,
                                                  .description = &on_layout_description};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    // The first version already has each output's place and size; later ones add only names.
    globals.layouts.reset(static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1)));
    return;
  }
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto& outputs = globals.outputs;
  const uint32_t bound_version = std::min<uint32_t>(version, WL_OUTPUT_RELEASE_SINCE_VERSION);
  auto output = std::make_unique<BoundOutput>();
  output->proxy.reset(static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, bound_version)));
  wl_output_add_listener(output->proxy.get(), &kOutputListener, output.get());
  outputs.push_back(std::move(output));
}

void on_global_remove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kRegistryListener{.global = &on_global,
                                                 .global_remove = &on_global_remove};

}  // namespace

std::vector<OutputMode> wayland_output_modes(GdkDisplay* display) {
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return {};
  wl_display* connection = gdk_wayland_display_get_wl_display(display);
  // A queue of our own, so that GDK's handlers never see these objects' events.
  const EventQueue queue(wl_display_create_queue(connection));
  const DisplayWrapper wrapper(static_cast<wl_display*>(wl_proxy_create_wrapper(connection)));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper.get()), queue.get());
  Globals globals;
  {
    const Registry registry(wl_display_get_registry(wrapper.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    // The first round trip announces the outputs, the second brings what each says of itself.
    if (wl_display_roundtrip_queue(connection, queue.get()) < 0) return {};
    if (globals.layouts != nullptr) {
      for (auto& output : globals.outputs) {
        output->layout.reset(
            zxdg_output_manager_v1_get_xdg_output(globals.layouts.get(), output->proxy.get()));
        zxdg_output_v1_add_listener(output->layout.get(), &kLayoutListener, output.get());
      }
    }
    if (wl_display_roundtrip_queue(connection, queue.get()) < 0) return {};
  }
  std::vector<OutputMode> modes;
  for (auto& output : globals.outputs) {
    if (output->turned) std::swap(output->mode.width, output->mode.height);
    if (output->placed) output->mode.logical = output->logical;
    modes.push_back(std::move(output->mode));
  }
  return modes;
}

}  // namespace shell::gtk
