#include "app/AppOptions.h"
#include "app/AppRunner.h"
#include "engine/app/Application.h"
#include "engine/settings/PersistentStorage.h"

#include <malloc.h>
#ifdef __ANDROID__
#include <SDL_main.h>  // SDL's activity calls the game's main as SDL_main
#endif

int main(int argc, char** argv) {
    // Pictures come and go with every level: a fixed threshold keeps them in
    // their own mappings, returned to the system when freed (glibc's moving
    // threshold would put them on the heap, which then only grows).
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    int exitCode = 0;
    auto options = AppOptions::Parse(argc, argv, exitCode);
    if (!options) return exitCode;
    // The data folder is ready before anything reads it (a browser loads it
    // from IndexedDB first, and then runs the game from its event loop).
    if (!options->dataDir.empty()) Engine::Application::SetPersistentDataPath(options->dataDir);
    return Engine::PersistentStorage::OpenThen(Engine::Application::PersistentDataPath(),
                                               [runner = AppRunner(*options)]() mutable { return runner.Run(); });
}
