/*
 * Turns script text into a list of commands, each stamped with the game time it is due. Parse
 * reads line by line and keeps a running clock: a wait only moves the clock, and every other verb
 * becomes a command at its current value. The first bad line ends the parse with an error and no
 * script. Load reads a file and hands its text to Parse.
 */
#include "engine/automation/Script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/camera/Screen.h"
#include "engine/data/NumberText.h"

namespace Engine {
namespace {

// Accepts a word only if the number fills it to the end, so "1.5s" is refused. Infinity and NaN
// are refused too, which lets callers rely on plain range checks.
bool ParseNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    auto [ptr, ec] = NumberText::Parse(begin, end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Also strips '\r', so files with Windows line ends parse the same. A blank string gives an empty
// one.
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::optional<Script> Script::Parse(std::string_view text, std::string& error) {
    Script script;
    double now = 0.0;
    int lineNo = 0;
    std::istringstream in{std::string(text)};
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = raw;
        // The cut comes before the line is split, so a '#' ends the line even inside a typed text
        // or a link.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        // Quotes the raw line, comment included, so the message shows what stands in the file.
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(lineNo) + ": " + why + ": \"" + Trim(raw) + "\"";
            return std::nullopt;
        };
        ScriptCommand cmd;
        // After "wait 0.5" and "wait 1" a command is stamped 1.5. Commands with no wait between
        // them share the same time, and their order in the list decides.
        cmd.at = now;
        cmd.line = lineNo;
        // Pixels of the portrait frame: a point outside it would not be a touch at all.
        auto needXY = [&](ScriptCommand::Kind kind) -> bool {
            // Fills cmd only when both numbers are valid; the frame's edges count as inside.
            double x = 0, y = 0;
            if (args.size() != 2 || !ParseNumber(args[0], x) || !ParseNumber(args[1], y)) return false;
            if (x < 0 || x > Screen::WIDTH || y < 0 || y > Screen::HEIGHT) return false;
            cmd.kind = kind;
            cmd.x = static_cast<float>(x);
            cmd.y = static_cast<float>(y);
            return true;
        };
        if (verb == "wait") {
            double s = 0;
            if (args.size() != 1 || !ParseNumber(args[0], s) || s < 0)
                return fail("wait needs one number of seconds >= 0");
            // Checked before the clock moves, so the script's duration stays within the limit.
            if (now + s > MAX_SECONDS)
                return fail("the waits add up to more than " + std::to_string(static_cast<int>(MAX_SECONDS)) +
                            " seconds");
            now += s;
            continue;
        } else if (verb == "down") {
            if (!needXY(ScriptCommand::Kind::Down)) return fail("down needs X Y inside the 720x1280 frame");
        } else if (verb == "move") {
            if (!needXY(ScriptCommand::Kind::Move)) return fail("move needs X Y inside the 720x1280 frame");
        } else if (verb == "tap") {
            if (!needXY(ScriptCommand::Kind::Tap)) return fail("tap needs X Y inside the 720x1280 frame");
        } else if (verb == "up") {
            if (!args.empty()) return fail("up takes no arguments");
            cmd.kind = ScriptCommand::Kind::Up;
        } else if (verb == "click") {
            if (args.size() != 1) return fail("click needs one element name");
            cmd.kind = ScriptCommand::Kind::Click;
            cmd.target = args[0];
            // Splits at the last colon, so a name may hold colons itself: "a:b:2" means option 2
            // of "a:b". "a:" fails because the index is empty. Without a colon, option stays -1,
            // which means a plain click.
            if (auto colon = cmd.target.rfind(':'); colon != std::string::npos) {
                double index = 0;
                // Bounded before the cast: a larger double does not fit an int.
                if (!ParseNumber(cmd.target.substr(colon + 1), index) || index < 0 || index != std::floor(index) ||
                    index > MAX_OPTION_INDEX)
                    return fail("click NAME:INDEX needs a whole option index from 0 to " +
                                std::to_string(MAX_OPTION_INDEX));
                cmd.option = static_cast<int>(index);
                cmd.target.erase(colon);
            }
            if (cmd.target.empty()) return fail("click needs an element name");
        } else if (verb == "type") {
            if (args.empty()) return fail("type needs an element name and a text");
            cmd.kind = ScriptCommand::Kind::Type;
            cmd.target = args[0];
            // Takes the text from the line rather than from args, which keeps the spacing between
            // its words. The search starts at 4, behind the verb, so an element named "type" is
            // not mistaken for it. In "type name Ann Lee" the name is found at 5, and the text
            // after position 9 is "Ann Lee".
            const auto pos = line.find(args[0], 4) + args[0].size();
            cmd.text = Trim(line.substr(pos));
        } else if (verb == "key") {
            if (args.size() != 1) return fail("key needs one key name");
            cmd.kind = ScriptCommand::Kind::Key;
            cmd.target = args[0];
        } else if (verb == "link") {
            if (args.size() != 1) return fail("link needs one URL");
            cmd.kind = ScriptCommand::Kind::Link;
            cmd.target = args[0];
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        script.commands.push_back(std::move(cmd));
    }
    // Includes waits after the last command, so a trailing "wait 2" adds 2 seconds to the
    // duration.
    script.duration = now;
    return script;
}

// A file that cannot be opened is reported by its name, a bad line by its number as set in Parse.
std::optional<Script> Script::Load(const std::string& file, std::string& error) {
    std::error_code ec;
    // A folder opens as a stream on some systems and reads as an empty script.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "script " + file + ": not a file that can be read";
        return std::nullopt;
    }
    std::ifstream in(file);
    if (!in) {
        error = "script " + file + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

}  // namespace Engine
