#pragma once
#include <string>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// The rank index's text name of a ranked list: "g<game>:b<board>:<bucket>:c<class or ->".
inline std::string RankListName(const ScoreListKey& key) {
    return "g" + std::to_string(key.gameId) + ":b" + std::to_string(key.board) + ":" + key.bucket + ":c" +
           (key.clazz ? std::to_string(*key.clazz) : std::string("-"));
}

/// A country's list within `key`: the list's name, ":n" and the country code
/// in hex (any text the operator set stays one unambiguous name segment).
/// Names without a country are those above, unchanged.
inline std::string RankListName(const ScoreListKey& key, const std::string& countryCode) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string name = RankListName(key) + ":n";
    for (unsigned char c : countryCode) {
        name += HEX[c >> 4];
        name += HEX[c & 0xf];
    }
    return name;
}

}  // namespace GameServer
