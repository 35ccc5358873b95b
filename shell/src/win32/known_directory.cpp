#include <windows.h>
// shlobj.h and knownfolders.h need the base Windows types in front of them.
#include <knownfolders.h>
#include <shlobj.h>

#include "owned_handle.hpp"
#include "shell/platform.hpp"
#include "shell/windows_text.hpp"

namespace shell::platform {

namespace {

std::expected<std::filesystem::path, std::string> known_folder(REFKNOWNFOLDERID folder) {
  wchar_t* found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &found);
  const win32::CoTaskString path(found);
  if (FAILED(result)) {
    return std::unexpected("the folder is not known: " +
                           win32::os_error_text(static_cast<std::uint32_t>(result)));
  }
  return std::filesystem::path(path.get());
}

std::expected<std::filesystem::path, std::string> executable_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::unexpected("the executable's folder is not known: " +
                             win32::os_error_text(GetLastError()));
    }
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

std::expected<std::filesystem::path, std::string> temp_folder() {
  std::wstring path(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
  if (length == 0 || length > path.size()) {
    return std::unexpected("the temporary folder is not known: " +
                           win32::os_error_text(GetLastError()));
  }
  path.resize(length);
  return std::filesystem::path(path);
}

}  // namespace

std::expected<std::filesystem::path, std::string> known_directory(Directory directory) {
  switch (directory) {
    case Directory::home:
      return known_folder(FOLDERID_Profile);
    case Directory::config:
    case Directory::data:
      return known_folder(FOLDERID_RoamingAppData);
    case Directory::cache:
    case Directory::local_data:
      return known_folder(FOLDERID_LocalAppData);
    case Directory::document:
      return known_folder(FOLDERID_Documents);
    case Directory::download:
      return known_folder(FOLDERID_Downloads);
    case Directory::picture:
      return known_folder(FOLDERID_Pictures);
    case Directory::public_share:
      return known_folder(FOLDERID_Public);
    case Directory::video:
      return known_folder(FOLDERID_Videos);
    case Directory::audio:
      return known_folder(FOLDERID_Music);
    case Directory::desktop:
      return known_folder(FOLDERID_Desktop);
    case Directory::templates:
      return known_folder(FOLDERID_Templates);
    case Directory::temp:
      return temp_folder();
    case Directory::resource:
      return executable_folder();
    case Directory::runtime:
      break;
  }
  return std::unexpected(std::string("the runtime folder is not supported on this platform"));
}

}  // namespace shell::platform
