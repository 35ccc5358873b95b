#include "edit_menu.hpp"

#include <algorithm>
#include <array>
#include <string_view>

SHELL_WEBVIEW2_INTERFACE(ICoreWebView2ContextMenuRequestedEventHandler);

namespace shell::win32 {

namespace {

// The runtime names its items by their English label in lower camel case.
constexpr std::array<std::string_view, 7> kEditingItems = {
    "undo", "redo", "cut", "copy", "paste", "pasteAsPlainText", "selectAll"};

bool is_separator(ICoreWebView2ContextMenuItem* item) {
  COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind{};
  return SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
}

bool is_editing(ICoreWebView2ContextMenuItem* item) {
  LPWSTR name = nullptr;
  if (FAILED(item->get_Name(&name))) return false;
  return std::ranges::find(kEditingItems, take_text(name)) != kEditingItems.end();
}

// Keeps the editing items and the separators between two of them; answers how many are left.
UINT32 keep_editing_items(ICoreWebView2ContextMenuItemCollection* items) {
  UINT32 count = 0;
  if (FAILED(items->get_Count(&count))) return 0;
  bool after_item = false;  // an item is kept before this one
  bool separator = false;   // the last item kept is a separator
  for (UINT32 index = 0; index < count;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    if (FAILED(items->GetValueAtIndex(index, &item)) || !item) return 0;
    const bool keep_separator = is_separator(item.Get()) && after_item && !separator;
    const bool keep = keep_separator || is_editing(item.Get());
    if (!keep) {
      if (FAILED(items->RemoveValueAtIndex(index))) return 0;
      --count;
      continue;
    }
    separator = keep_separator;
    after_item = true;
    ++index;
  }
  // A separator kept last has nothing after it.
  if (separator && SUCCEEDED(items->RemoveValueAtIndex(count - 1))) --count;
  return count;
}

bool offers_editing(ICoreWebView2ContextMenuRequestedEventArgs* args) {
  ComPtr<ICoreWebView2ContextMenuTarget> target;
  if (FAILED(args->get_ContextMenuTarget(&target)) || !target) return false;
  BOOL editable = FALSE;
  BOOL selection = FALSE;
  target->get_IsEditable(&editable);
  target->get_HasSelection(&selection);
  return editable != FALSE || selection != FALSE;
}

}  // namespace

EditMenu::EditMenu(ICoreWebView2_11* view) : view_(view) {
  view_->add_ContextMenuRequested(
      callback<ICoreWebView2ContextMenuRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
            ComPtr<ICoreWebView2ContextMenuItemCollection> items;
            // Handled with no command chosen: the runtime shows no menu.
            if (!offers_editing(args) || FAILED(args->get_MenuItems(&items)) || !items ||
                keep_editing_items(items.Get()) == 0) {
              args->put_Handled(TRUE);
            }
            return S_OK;
          })
          .Get(),
      &requested_);
}

EditMenu::~EditMenu() {
  view_->remove_ContextMenuRequested(requested_);
}

}  // namespace shell::win32
