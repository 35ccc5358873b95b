#include "heap_release.hpp"

#include <malloc.h>

namespace shell::gtk {

namespace {

// Allocations up to 32 MiB (the most the allocator takes) come from the heap, and up to 64 MiB of
// freed memory stays in it: enough for a 16 MiB answer and the texts it is made from.
constexpr int kLargestKeptAllocation = 32 * 1024 * 1024;
constexpr int kKeptFreeHeap = 64 * 1024 * 1024;

}  // namespace

void keep_freed_heap() {
  mallopt(M_MMAP_THRESHOLD, kLargestKeptAllocation);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeHeap);
}

HeapReleaseWhenHidden::HeapReleaseWhenHidden(GtkWidget* window)
    : window_(window),
      handler_(g_signal_connect(window, "unmap-event", G_CALLBACK(&HeapReleaseWhenHidden::on_unmap),
                                this)) {}

HeapReleaseWhenHidden::~HeapReleaseWhenHidden() {
  g_signal_handler_disconnect(window_, handler_);
}

gboolean HeapReleaseWhenHidden::on_unmap(GtkWidget* /*window*/, GdkEvent* /*event*/,
                                         gpointer /*self*/) {
  malloc_trim(0);
  return FALSE;
}

}  // namespace shell::gtk
