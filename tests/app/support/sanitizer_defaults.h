// The address sanitizer's defaults for a test program that starts a Qt
// application. Include it in exactly one file of each such program: the
// sanitizer looks these functions up in the program itself.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
// Full allocation stacks, also through Qt (built without frame pointers), so
// that a leak suppression can tell where a block came from.
const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
// Qt 5's offscreen platform plugin never frees its screen when the
// application ends. Nothing of ours may ever be listed here.
const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n";
}
}
#endif
