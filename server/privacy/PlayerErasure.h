#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "server/storage/PrivacyStore.h"

namespace GameServer {

/// Deleting a player for good: everything of theirs goes, and the deletion
/// is recorded (game, player id and time, nothing personal) twice: in the
/// database, and appended to a journal file beside it. A backup restored
/// later brings the player back without the database's record, so the
/// journal is what `apply-deletions` reads to delete them again; it is kept
/// out of database backups. The player's own request, the operator tool and
/// the console use this one path.
class PlayerErasure {
public:
    struct Applied {
        std::size_t deletions = 0;    ///< distinct deletions on record
        std::size_t rowsRemoved = 0;  ///< rows a restore had brought back, now gone again
    };

    /// `journal`: the deletion journal (JSON lines); empty keeps none.
    PlayerErasure(PrivacyStore& store, std::filesystem::path journal);

    /// Rows removed (0: nothing was there; the deletion is recorded anyway).
    /// Throws StorageError when the journal cannot be written (nothing is
    /// deleted then: a deletion that could come back unnoticed is refused).
    std::size_t Delete(GameId game, PlayerId player, std::int64_t now);
    /// Deletes again every player whose deletion is in the database or in
    /// one of the journals.
    Applied ApplyRecorded(const std::vector<std::filesystem::path>& journals);

    /// The deletions of a journal; lines that do not read are skipped (and counted in `skipped`).
    static std::vector<DeletionRecord> ReadJournal(const std::filesystem::path& journal, std::size_t& skipped);

private:
    PrivacyStore& store;
    std::filesystem::path journal;
    std::mutex journalMutex;
    void AppendToJournal(const DeletionRecord& record);
};

}  // namespace GameServer
