#pragma once
#include <optional>
#include <string_view>

#include "engine/settings/SettingValue.h"

namespace Engine {

/// Which value a key keeps when changes made while the store file could not
/// be read meet the file's own values once it reads again. Progress only
/// moves forward: for the level keys ("mLevel" + chapter) the larger number
/// wins; the install's first-open time, first-run flag, day counts and
/// session count on disk stay (they count from the real first launch, which
/// the run could not see). Every other key takes the run's value.
class SettingsMerge {
public:
    /// The value to keep; `memory` is null when the run deleted the key, and
    /// nullopt means the key stays deleted.
    static std::optional<SettingValue> Pick(std::string_view key, const SettingValue& disk, const SettingValue* memory);
};

}  // namespace Engine
