/*
 * Tunes glibc malloc to hold on to freed memory, and trims the heap whenever a window is unmapped.
 */
#include "heap_release.hpp"

#include <malloc.h>

namespace shell::gtk {

namespace {

constexpr int kMiB = 1024 * 1024;

}  // namespace

void keep_freed_heap(const KeptHeap& kept) {
  // Blocks of at least the first size get their own mapping and go back to the system when freed;
  // the heap keeps up to the second amount free at its top before trimming it.
  mallopt(M_MMAP_THRESHOLD, kept.largest_allocation_mib * kMiB);
  mallopt(M_TRIM_THRESHOLD, kept.freed_mib * kMiB);
}

HeapReleaseWhenHidden::HeapReleaseWhenHidden(GtkWidget* window) : window_(retain(window)) {
  g_signal_connect(window, "unmap-event", G_CALLBACK(&HeapReleaseWhenHidden::on_unmap), this);
}

HeapReleaseWhenHidden::~HeapReleaseWhenHidden() {
  g_signal_handlers_disconnect_by_data(window_.get(), this);
}

gboolean HeapReleaseWhenHidden::on_unmap(GtkWidget* /*window*/, GdkEvent* /*event*/,
                                         gpointer /*self*/) {
  malloc_trim(0);
  return FALSE;
}

}  // namespace shell::gtk
