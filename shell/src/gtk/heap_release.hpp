#pragma once

#include <gtk/gtk.h>

#include "gobject.hpp"
#include "shell/config.hpp"

namespace shell::gtk {

// Answers of many MiB are built, sent and freed one after another. The process keeps the memory
// freed between them, within `kept`'s bounds, instead of handing it back to the system each time,
// so the next answer does not fault every page in again; call before the first large allocation.
void keep_freed_heap(const KeptHeap& kept);

// Hands the freed memory back to the system whenever `window` is unmapped (minimised or hidden):
// nobody waits for an answer then.
class HeapReleaseWhenHidden {
 public:
  explicit HeapReleaseWhenHidden(GtkWidget* window);
  HeapReleaseWhenHidden(const HeapReleaseWhenHidden&) = delete;
  HeapReleaseWhenHidden& operator=(const HeapReleaseWhenHidden&) = delete;
  ~HeapReleaseWhenHidden();

 private:
  static gboolean on_unmap(GtkWidget* window, GdkEvent* event, gpointer self);

  // A reference of its own: a person's close destroys the window, and frees it, before this goes;
  // destroying it also disconnects every handler.
  GObjectPtr<GtkWidget> window_;
};

}  // namespace shell::gtk
