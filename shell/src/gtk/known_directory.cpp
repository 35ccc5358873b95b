/*
 * Resolves each known-folder kind to a path through GLib's per-user directory lookups. It fails
 * with a readable message only where the desktop sets no such user folder.
 */
#include <glib.h>

#include "page_requests.hpp"
#include "shell/platform.hpp"

namespace shell::platform {

namespace {

// GLib gives null when the user's folder settings name no such folder; the message then names it,
// e.g. "the user's music folder is not set on this desktop".
std::expected<std::filesystem::path, std::string> special(GUserDirectory directory,
                                                          std::string_view name) {
  const char* folder = g_get_user_special_dir(directory);
  if (folder == nullptr) {
    return std::unexpected("the user's " + std::string(name) +
                           " folder is not set on this desktop");
  }
  return std::filesystem::path(folder);
}

}  // namespace

// GLib follows the desktop's rules: the XDG base directories and the user's folder names.
std::expected<std::filesystem::path, std::string> known_directory(Directory directory) {
  // These base folders are returned without checks; only the special user folders further down can
  // fail.
  switch (directory) {
    case Directory::home:
      return std::filesystem::path(g_get_home_dir());
    case Directory::cache:
      return std::filesystem::path(g_get_user_cache_dir());
    case Directory::config:
      return std::filesystem::path(g_get_user_config_dir());
    case Directory::data:
    // Both kinds map to the same XDG data folder.
    case Directory::local_data:
      return std::filesystem::path(g_get_user_data_dir());
    case Directory::runtime:
      return std::filesystem::path(g_get_user_runtime_dir());
    case Directory::temp:
      return std::filesystem::path(g_get_tmp_dir());
    case Directory::resource:
      // The executable's own folder: "x" beside it, less the "x".
      return gtk::beside_executable("x").parent_path();
    case Directory::document:
      return special(G_USER_DIRECTORY_DOCUMENTS, "documents");
    case Directory::download:
      return special(G_USER_DIRECTORY_DOWNLOAD, "downloads");
    case Directory::picture:
      return special(G_USER_DIRECTORY_PICTURES, "pictures");
    case Directory::public_share:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public");
    case Directory::video:
      return special(G_USER_DIRECTORY_VIDEOS, "videos");
    case Directory::audio:
      return special(G_USER_DIRECTORY_MUSIC, "music");
    case Directory::desktop:
      return special(G_USER_DIRECTORY_DESKTOP, "desktop");
    case Directory::templates:
      return special(G_USER_DIRECTORY_TEMPLATES, "templates");
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return std::unexpected(std::string("unknown folder"));
}

}  // namespace shell::platform
