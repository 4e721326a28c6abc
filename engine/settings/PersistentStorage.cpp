#include "engine/settings/PersistentStorage.h"

namespace Engine {

// On disk every commit is already where the next run reads it.
int PersistentStorage::OpenThen(const std::filesystem::path&, std::function<int()> start) {
    return start ? start() : 0;
}

void PersistentStorage::NoteWritten(const std::filesystem::path&) {}

void PersistentStorage::FlushNow() {}

const char* PersistentStorage::SettingsJournalMode() { return "WAL"; }

}  // namespace Engine
