/*
 * Erases players and keeps a journal of the erasures as one JSON object per line. A deletion
 * reaches the disk in the journal before the store is touched; replaying merges the store's own
 * records with the journals and erases each player once. Replay depends on erasing being
 * repeatable, since most players it visits may already be gone.
 */
#include "server/privacy/PlayerErasure.h"

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/spdlog.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

namespace GameServer {

PlayerErasure::PlayerErasure(PrivacyStore& store, std::filesystem::path journal)
    : store(store), journal(std::move(journal)) {}

void PlayerErasure::AppendToJournal(const DeletionRecord& record) {
    if (journal.empty()) return;
    const std::string line =
        nlohmann::json{{"game", record.gameId}, {"player", record.playerId}, {"deletedAt", record.deletedAt}}.dump() +
        "\n";
    // Keeps the lines of concurrent deletions in this process apart.
    std::lock_guard lock(journalMutex);
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // The line goes out in a single write, and a partial one counts as failure, so Delete stops
    // before erasing.
    if (ok) ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Without the sync, a crash could lose the line after the rows are gone.
    if (ok) ok = ::fsync(fd) == 0;
    // Saved first, because close may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!ok)
        throw StorageError("cannot append to the deletion journal " + journal.string() + ": " + std::strerror(error));
}

std::size_t PlayerErasure::Delete(GameId game, PlayerId player, std::int64_t now) {
    // Journal first: a deletion on record but not done is simply done again.
    AppendToJournal({game, player, now});
    return store.ErasePlayer(game, player, now);
}

std::vector<DeletionRecord> PlayerErasure::ReadJournal(const std::filesystem::path& file, std::size_t& skipped) {
    std::vector<DeletionRecord> records;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto json = nlohmann::json::parse(line, nullptr, false);
        // The object test must come first: indexing any other kind of value by key throws. A
        // missing key reads as null and fails the integer test, so the line is counted as skipped.
        if (!json.is_object() || !json["game"].is_number_integer() || !json["player"].is_number_integer()) {
            ++skipped;
            continue;
        }
        records.push_back(
            {json["game"].get<GameId>(), json["player"].get<PlayerId>(), json.value("deletedAt", std::int64_t{0})});
    }
    return records;
}

PlayerErasure::Applied PlayerErasure::ApplyRecorded(const std::vector<std::filesystem::path>& journals) {
    std::set<std::pair<GameId, PlayerId>> recorded;
    for (const DeletionRecord& deletion : store.ListDeletions()) recorded.emplace(deletion.gameId, deletion.playerId);
    std::set<std::pair<GameId, PlayerId>> players = recorded;
    std::map<std::pair<GameId, PlayerId>, std::int64_t> journalOnly;  // lost with the restore: recorded again
    for (const auto& file : journals) {
        if (!std::filesystem::exists(file)) {
            spdlog::warn("apply-deletions: no deletion journal at {}", file.string());
            continue;
        }
        std::size_t skipped = 0;
        for (const DeletionRecord& deletion : ReadJournal(file, skipped)) {
            const std::pair key{deletion.gameId, deletion.playerId};
            players.insert(key);
            // emplace keeps the first time seen when a player appears in several lines or
            // journals.
            if (!recorded.count(key)) journalOnly.emplace(key, deletion.deletedAt);
        }
        if (skipped > 0) spdlog::warn("apply-deletions: {} lines of {} do not read; skipped", skipped, file.string());
    }
    Applied applied;
    for (const auto& [game, player] : players) {
        ++applied.deletions;
        const auto lost = journalOnly.find({game, player});
        // A time is passed only for deletions the database has lost. If it records player 5 and a
        // journal lists 5 and 7, both are erased and deletions is 2, but only 7 carries its
        // journal time.
        applied.rowsRemoved += store.ErasePlayer(
            game, player, lost == journalOnly.end() ? std::nullopt : std::optional<std::int64_t>(lost->second));
    }
    return applied;
}

}  // namespace GameServer
