/*
 * Gives the page path operations over UTF-8 text. Each operation reads its arguments, turns text
 * into std::filesystem paths, and works on them lexically, apart from the current folder and the
 * desktop's known folders. It replies with a resolved text or a rejection. resolve_directory maps
 * the names in kDirectories to folders from the context's services, adding the app identifier and
 * a subfolder where the table asks.
 */
#include <array>
#include <filesystem>
#include <utility>

#include "shell/facilities.hpp"

namespace shell::facilities {

namespace {

namespace fs = std::filesystem;

// Paths travel as UTF-8 text; the native form may be another encoding.
fs::path to_path(std::string_view text) {
  // Going through u8string makes the bytes be read as UTF-8 rather than in the native narrow
  // encoding.
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string to_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// "a/b/" names "a/b": a trailing separator says nothing of the last component.
fs::path without_trailing_separator(fs::path path) {
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  // A root such as "/" has no relative path, so the loop stops there and returns it unchanged.
  return path;
}

// lexically_normal gives an empty path for empty input, for instance a join of no paths, which
// comes back as ".".
fs::path normal(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  return normal.empty() ? fs::path(".") : normal;
}

// base is the desktop folder to start from; app_specific adds the app's identifier below it and
// below adds a further fixed subfolder, as "logs" does for appLog.
struct NamedDirectory {
  std::string_view name;
  Directory base;
  bool app_specific = false;
  std::string_view below;
};

// The app-specific folders are the app's identifier inside the desktop's ones.
constexpr std::array kDirectories{
    NamedDirectory{.name = "home", .base = Directory::home},
    NamedDirectory{.name = "cache", .base = Directory::cache},
    NamedDirectory{.name = "config", .base = Directory::config},
    NamedDirectory{.name = "data", .base = Directory::data},
    NamedDirectory{.name = "localData", .base = Directory::local_data},
    NamedDirectory{.name = "document", .base = Directory::document},
    NamedDirectory{.name = "download", .base = Directory::download},
    NamedDirectory{.name = "picture", .base = Directory::picture},
    NamedDirectory{.name = "public", .base = Directory::public_share},
    NamedDirectory{.name = "video", .base = Directory::video},
    NamedDirectory{.name = "audio", .base = Directory::audio},
    NamedDirectory{.name = "desktop", .base = Directory::desktop},
    NamedDirectory{.name = "template", .base = Directory::templates},
    NamedDirectory{.name = "runtime", .base = Directory::runtime},
    NamedDirectory{.name = "temp", .base = Directory::temp},
    NamedDirectory{.name = "resource", .base = Directory::resource},
    NamedDirectory{.name = "appConfig", .base = Directory::config, .app_specific = true},
    NamedDirectory{.name = "appData", .base = Directory::data, .app_specific = true},
    NamedDirectory{.name = "appLocalData", .base = Directory::local_data, .app_specific = true},
    NamedDirectory{.name = "appCache", .base = Directory::cache, .app_specific = true},
    NamedDirectory{
        .name = "appLog", .base = Directory::local_data, .app_specific = true, .below = "logs"},
};

// Lists the names in table order for the error on an unknown directory.
std::string directory_names() {
  std::string names;
  for (const auto& entry : kDirectories) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

// Example: appLog with path "x.txt" gives local_data/identifier/logs/x.txt, normalized and without
// a trailing separator. An absolute "path" replaces everything before it, since operator/= does
// so.
void resolve_directory(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto name = args.text("directory");
  if (!name) return call.reply.reject(name.error());
  auto below = args.optional_text("path");
  if (!below) return call.reply.reject(below.error());

  // Names are matched exactly, case included.
  const auto entry = std::ranges::find(kDirectories, *name, &NamedDirectory::name);
  if (entry == kDirectories.end()) {
    return call.reply.reject(args.invalid(
        "directory",
        "unknown directory " + json_quoted(*name) + "; known directories: " + directory_names()));
  }
  // A folder the desktop cannot supply rejects the call with the service's own error.
  auto base = context.services.known_directory(entry->base);
  if (!base) return call.reply.reject(base.error());
  fs::path folder = std::move(*base);
  if (entry->app_specific) folder /= to_path(context.config.identity.identifier);
  if (!entry->below.empty()) folder /= to_path(entry->below);
  if (*below) folder /= to_path(**below);
  call.reply.resolve(Json(to_text(without_trailing_separator(folder.lexically_normal()))));
}

// Joins the arguments' paths onto `start`: a later absolute path replaces what came before.
std::expected<fs::path, std::string> joined(const Arguments& args, fs::path start) {
  auto paths = args.texts("paths");
  if (!paths) return std::unexpected(std::move(paths.error()));
  for (const auto& path : *paths) start /= to_path(path);
  return start;
}

// Relative paths start from the process's current folder. Example: current "/w" and paths ["a",
// "../b/"] join to "/w/a/../b/", normalize to "/w/b/" and return "/w/b".
void resolve(Invoke& call, FacilityContext&) {
  std::error_code error;
  fs::path current = fs::current_path(error);
  if (error) return call.reply.reject("the current folder is unknown: " + error.message());
  auto path = joined(arguments(call), std::move(current));
  if (!path) return call.reply.reject(path.error());
  call.reply.resolve(Json(to_text(without_trailing_separator(path->lexically_normal()))));
}

// Unlike resolve this starts from nothing and keeps a trailing separator: "a" and "b/" give
// "a/b/".
void join(Invoke& call, FacilityContext&) {
  auto path = joined(arguments(call), {});
  if (!path) return call.reply.reject(path.error());
  call.reply.resolve(Json(to_text(normal(*path))));
}

// The operations on one path argument.
template <class Body>
OperationBody on_path(Body body) {
  // Every wrapped body gets both the original text, for error messages, and the converted path.
  return [body](Invoke& call, FacilityContext&) {
    auto text = arguments(call).text("path");
    if (!text) return call.reply.reject(text.error());
    body(call, *text, to_path(*text));
  };
}

}  // namespace

// Each operation name listed in known is offered below under the "path." prefix.
Facility path() {
  Facility facility = known("path", {"resolve_directory", "resolve", "normalize", "join", "dirname",
                                     "basename", "extname", "is_absolute"});
  offer(facility, "path.resolve_directory", &resolve_directory);
  offer(facility, "path.resolve", &resolve);
  offer(facility, "path.join", &join);
  offer(facility, "path.normalize",
        on_path([](Invoke& call, const std::string&, const fs::path& path) {
          call.reply.resolve(Json(to_text(normal(path))));
        }));
  offer(facility, "path.dirname",
        on_path([](Invoke& call, const std::string& text, const fs::path& path) {
          // "a/b/" gives "a". A single name has an empty parent and a root is its own parent, so
          // both are rejected.
          const fs::path trimmed = without_trailing_separator(path);
          fs::path parent = trimmed.parent_path();
          if (parent.empty() || parent == trimmed) {
            return call.reply.reject("the path " + json_quoted(text) + " has no parent folder");
          }
          // make_preferred writes the platform's own separator into the result.
          call.reply.resolve(Json(to_text(parent.make_preferred())));
        }));
  offer(facility, "path.basename",
        on_path([](Invoke& call, const std::string& text, const fs::path& path) {
          auto suffix = arguments(call).optional_text("ext");
          if (!suffix) return call.reply.reject(suffix.error());
          std::string name = to_text(without_trailing_separator(path).filename());
          if (name.empty())
            return call.reply.reject("the path " + json_quoted(text) + " has no name");
          // The suffix is cut only when the name is longer than it, so "x.txt" with ext ".txt"
          // gives "x" but ".txt" stays ".txt".
          if (*suffix && name.size() > (*suffix)->size() && name.ends_with(**suffix)) {
            name.resize(name.size() - (*suffix)->size());
          }
          call.reply.resolve(Json(name));
        }));
  offer(facility, "path.extname",
        on_path([](Invoke& call, const std::string& text, const fs::path& path) {
          const std::string extension = to_text(without_trailing_separator(path).extension());
          // extension() keeps the dot, so under two characters means none or a lone dot, as in
          // "a."; "a.tar.gz" answers "gz".
          if (extension.size() < 2) {
            return call.reply.reject("the path " + json_quoted(text) + " has no extension");
          }
          call.reply.resolve(Json(extension.substr(1)));
        }));
  offer(facility, "path.is_absolute",
        on_path([](Invoke& call, const std::string&, const fs::path& path) {
          call.reply.resolve(Json(path.is_absolute()));
        }));
  return facility;
}

}  // namespace shell::facilities
