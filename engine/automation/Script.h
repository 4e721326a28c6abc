#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/ScriptCommand.h"

namespace Engine {

/// An automation script: one command per line, '#' starts a comment.
///   wait S        advance S game seconds before the next line
///   down X Y      press at screen pixel (X, Y); move X Y; up
///   tap X Y       press, and release one frame later
/// X and Y are pixels of the 720x1280 frame (0..720, 0..1280); the waits add
/// up to at most MAX_SECONDS.
///   click NAME    press and release on the centre of the shown UI element NAME
///   click NAME:I  select option I of the dropdown NAME
///   type NAME T   fill the input field NAME with the text T (rest of the line)
///   key NAME      a key press (escape, return, ...)
///   link URL      deliver a link as if it opened the app
class Script {
public:
    static constexpr double MAX_SECONDS = 86400.0;
    static constexpr int MAX_OPTION_INDEX = 100000;

    /// Parses the text; on the first bad line returns nullopt and sets
    /// `error` to a message naming the line number and the line.
    static std::optional<Script> Parse(std::string_view text, std::string& error);
    static std::optional<Script> Load(const std::string& file, std::string& error);

    std::vector<ScriptCommand> commands;
    double duration = 0.0;  // the game time the last wait reaches
};

}  // namespace Engine
