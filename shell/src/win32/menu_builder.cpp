#include "menu_builder.hpp"

#include <array>
#include <string_view>

#include "shell/menu_shape.hpp"
#include "shell/windows_text.hpp"

namespace shell::win32 {

namespace {

struct KeyText {
  std::string_view key;
  std::wstring_view text;
};

// Where a Win32 menu writes a key otherwise than by its name.
constexpr std::array kKeyTexts = {
    KeyText{.key = "Plus", .text = L"+"},      KeyText{.key = "Minus", .text = L"-"},
    KeyText{.key = "Comma", .text = L","},     KeyText{.key = "Period", .text = L"."},
    KeyText{.key = "Slash", .text = L"/"},     KeyText{.key = "Escape", .text = L"Esc"},
    KeyText{.key = "Delete", .text = L"Del"},  KeyText{.key = "Insert", .text = L"Ins"},
    KeyText{.key = "PageUp", .text = L"PgUp"}, KeyText{.key = "PageDown", .text = L"PgDn"}};

// An entry's label: the system reads "&" as the mark of the next letter's shortcut, and the
// model's text is plain.
std::wstring label_of(const MenuItem& item) {
  std::wstring label;
  for (const wchar_t c : to_utf16(item.text).value_or(L"")) {
    if (c == L'&') label += L'&';
    if (c != L'\0') label += c;
  }
  if (item.accelerator) label += L'\t' + accelerator_text(*item.accelerator);
  return label;
}

}  // namespace

std::wstring accelerator_text(const Accelerator& accelerator) {
  std::wstring text;
  if (accelerator.control) text += L"Ctrl+";
  if (accelerator.alt) text += L"Alt+";
  if (accelerator.shift) text += L"Shift+";
  if (accelerator.super) text += L"Win+";
  for (const auto& known : kKeyTexts) {
    if (known.key == accelerator.key) return text += known.text;
  }
  return text += to_utf16(accelerator.key).value_or(L"");
}

NativeMenu NativeMenu::build(const MenuItem& menu, Resources& resources) {
  NativeMenu built;
  built.menu_.reset(CreatePopupMenu());
  if (!built.menu_) return built;
  const auto shown = shown_entries(menu);
  // Each entry's own pop-up, where it is a submenu that was made; the parent destroys it.
  std::vector<HMENU> submenus(shown.size(), nullptr);
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const auto& entry = shown[at];
    HMENU target = entry.parent ? submenus[*entry.parent] : built.menu_.get();
    if (target != nullptr) submenus[at] = built.add(target, entry.item, resources);
  }
  return built;
}

HMENU NativeMenu::add(HMENU target, const std::shared_ptr<MenuItem>& item, Resources& resources) {
  std::wstring label = label_of(*item);
  MENUITEMINFOW entry{.cbSize = sizeof(MENUITEMINFOW),
                      .fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING,
                      .fType = MFT_STRING,
                      .fState = static_cast<UINT>((item->enabled ? MFS_ENABLED : MFS_DISABLED) |
                                                  (item->checked ? MFS_CHECKED : MFS_UNCHECKED)),
                      .dwTypeData = label.data()};
  MenuHandle submenu;
  if (item->kind == ItemKind::predefined && item->predefined == Predefined::separator) {
    entry.fMask = MIIM_FTYPE;
    entry.fType = MFT_SEPARATOR;
  } else if (item->kind == ItemKind::submenu) {
    submenu.reset(CreatePopupMenu());
    if (!submenu) return nullptr;
    entry.fMask |= MIIM_SUBMENU;
    entry.hSubMenu = submenu.get();
  } else {
    commands_.emplace_back(item, resources);
    entry.wID = static_cast<UINT>(commands_.size());
  }
  if (item->kind == ItemKind::icon && item->icon) {
    if (auto bitmap = menu_bitmap_of(*item->icon, GetSystemMetrics(SM_CXSMICON))) {
      entry.fMask |= MIIM_BITMAP;
      entry.hbmpItem = bitmap.get();
      bitmaps_.push_back(std::move(bitmap));
    }
  }
  const UINT position = static_cast<UINT>(GetMenuItemCount(target));
  if (!InsertMenuItemW(target, position, TRUE, &entry)) return nullptr;
  // Once inserted, a submenu is destroyed with its parent.
  return submenu.release();
}

void NativeMenu::choose(UINT command) const {
  if (command == 0 || command > commands_.size()) return;
  commands_[command - 1]();
}

void track(const NativeMenu& menu, HWND owner, POINT screen) {
  if (menu.handle() == nullptr) return;
  SetForegroundWindow(owner);
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const auto command = static_cast<UINT>(
      TrackPopupMenuEx(menu.handle(), align | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                       screen.x, screen.y, owner, nullptr));
  // Without a message after the menu, the taskbar's next menu for the same owner may open and
  // close again at once: the system's documented workaround.
  PostMessageW(owner, WM_NULL, 0, 0);
  menu.choose(command);
}

}  // namespace shell::win32
