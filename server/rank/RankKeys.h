#pragma once
#include <string>

#include "server/storage/Storage.h"

namespace GameServer {

/// The rank index's text name of a ranked list: "g<game>:b<board>:<bucket>:c<class or ->".
inline std::string RankListName(const ScoreListKey& key) {
    return "g" + std::to_string(key.gameId) + ":b" + std::to_string(key.board) + ":" + key.bucket + ":c" +
           (key.clazz ? std::to_string(*key.clazz) : std::string("-"));
}

}  // namespace GameServer
