/*
 * Gives players a copy of their data or deletes it. Both requests first go through
 * RequireOwnSecret, which turns the authorization header into a player id. An export is then
 * streamed piece by piece into a nameless temporary file that travels to the client inside the
 * response. A deletion is passed on to the erasure service.
 */
#include "server/api/PrivacyApi.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/privacy/PlayerDataExport.h"
#include "server/privacy/PlayerErasure.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

namespace {
// What the export holds in memory before it goes to its file.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;
}  // namespace

PlayerId PrivacyApi::RequireOwnSecret(ServerContext& server, const RequestContext& context) {
    // Whatever the auth mode: nobody reads or deletes a player without their secret.
    if (!context.request.Header("authorization")) throw ApiError(401, "the player's secret is required");
    // No claimed id is passed, so the player comes from the secret alone.
    const PlayerId player = Authenticator::Require(server, context, std::nullopt);
    // Authentication may return a negative id for a request without a player, which is refused
    // here.
    if (player < 0) throw ApiError(401, "the player's secret is required");
    return player;
}

std::shared_ptr<BodyFile> PrivacyApi::ExportFile(PrivacyStore& store, const Game& game, PlayerId player,
                                                 std::int64_t now) {
    // Written to an unlinked file and sent from there: a long history costs
    // a page of records and a chunk of the answer in memory, not its size.
    auto file = std::make_shared<BodyFile>();
    // A mutable string, because mkostemp writes the chosen name over the X characters.
    std::string path = (std::filesystem::temp_directory_path() / "gameserver-export-XXXXXX").string();
    file->fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (file->fd < 0) throw StorageError("cannot make a file for the export in " + path);
    ::unlink(path.c_str());
    std::string pending;
    // Once set it stays set, so later flushes write nothing.
    bool failed = false;
    auto flush = [&] {
        std::string_view rest = pending;
        // write may take only part of the data: if 40000 of 65536 bytes go out, the loop continues
        // with the other 25536.
        while (!rest.empty() && !failed) {
            const ssize_t wrote = ::write(file->fd, rest.data(), rest.size());
            if (wrote <= 0) {
                failed = true;
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(wrote));
            file->size += static_cast<std::uint64_t>(wrote);
        }
        // Cleared after a failure too, so memory stays bounded while the export keeps producing
        // pieces.
        pending.clear();
    };
    const bool found = PlayerDataExport::Write(store, game, player, now, [&](std::string_view piece) {
        // The piece is appended before the size check, so pending can pass CHUNK_BYTES by up to
        // one piece.
        pending.append(piece);
        if (pending.size() >= CHUNK_BYTES) flush();
    });
    // Writes the tail that never reached CHUNK_BYTES.
    flush();
    if (!found) return nullptr;
    if (failed) throw StorageError("could not write the export");
    return file;
}

HttpResponse PrivacyApi::Export(ServerContext& server, const RequestContext& context) {
    const PlayerId player = RequireOwnSecret(server, context);
    auto file = ExportFile(server.privacy, context.game, player, server.clock.NowSeconds());
    if (!file) throw ApiError(404, "no such player");
    HttpResponse response;
    response.file = std::move(file);
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"my-player-data.json\"");
    response.headers.emplace_back("Cache-Control", "no-store");
    // The size is read through the response, since file was emptied by the move.
    spdlog::info("player {} of game {} exported their data ({} bytes)", player, context.game.id, response.file->size);
    return response;
}

nlohmann::json PrivacyApi::Delete(ServerContext& server, const RequestContext& context) {
    const PlayerId player = RequireOwnSecret(server, context);
    const std::size_t rows = server.erasure.Delete(context.game.id, player, server.clock.NowSeconds());
    spdlog::info("player {} of game {} deleted their data ({} rows)", player, context.game.id, rows);
    return {{"deleted", true}, {"playerId", player}};
}

}  // namespace GameServer
