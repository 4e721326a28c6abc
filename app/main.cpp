#include "app/AppOptions.h"
#include "app/AppRunner.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // Pictures come and go with every level: a fixed threshold keeps them in
    // their own mappings, returned to the system when freed (glibc's moving
    // threshold would put them on the heap, which then only grows).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    int exitCode = 0;
    auto options = AppOptions::Parse(argc, argv, exitCode);
    if (!options) return exitCode;
    AppRunner runner(*options);
    return runner.Run();
}
