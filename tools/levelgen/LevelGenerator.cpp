/*
 * Turns the level plan into level files, or checks that the files on disk still match it. Run
 * loads the designs and the plan, has LevelBuilder build each entry that is not authored, prints
 * the JSON to text and then writes or compares that text. A problem with one entry goes into the
 * report and the loop moves on, so a single run lists them all. The comparison is exact, so a
 * change to Print's layout makes existing files differ until they are rebuilt.
 */
#include "tools/levelgen/LevelGenerator.h"

#include <fstream>
#include <map>
#include <sstream>

#include "tools/levelgen/ArtCatalog.h"
#include "tools/levelgen/DesignCatalog.h"
#include "tools/levelgen/LevelBuilder.h"
#include "tools/levelgen/LevelPlan.h"

namespace {
// An unreadable file reads as empty text. That can't equal a generated level, which ends in a
// newline, so a missing level is reported as differing.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
// Indented like dump(1), but arrays of plain values stay on one line so the
// files read well and diff by object.
void Print(const nlohmann::ordered_json& value, int depth, std::string& out) {
    const std::string pad(static_cast<std::size_t>(depth + 1), ' ');
    const std::string close(static_cast<std::size_t>(depth), ' ');
    if (value.is_object() && !value.empty()) {
        // Small flat objects (most components) fit on one line.
        bool flat = true;
        // An array is judged by its first element. "position": [0, -0.7, 0] keeps its object flat,
        // while a "components" list of objects forces one member per line.
        for (const auto& [key, member] : value.items())
            if (member.is_object() || (member.is_array() && !member.empty() && member[0].is_structured())) flat = false;
        if (flat) {
            const std::string line = value.dump();
            // The limit counts the indent but not the key already printed before the object: at
            // depth 3 the pad is 4, so up to 146 characters fit.
            if (line.size() + pad.size() <= 150) {
                out += line;
                return;
            }
        }
        out += "{\n";
        bool firstMember = true;
        for (const auto& [key, member] : value.items()) {
            if (!firstMember) out += ",\n";
            firstMember = false;
            // Dumping the key as a JSON string adds the quotes and any escapes.
            out += pad + nlohmann::ordered_json(key).dump() + ": ";
            Print(member, depth + 1, out);
        }
        out += "\n" + close + "}";
        return;
    }
    if (value.is_array() && !value.empty()) {
        bool plain = true;
        for (const auto& v : value)
            if (v.is_structured()) plain = false;
        if (plain) {
            out += value.dump(-1, ' ', false);
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ",\n";
            out += pad;
            Print(value[i], depth + 1, out);
        }
        out += "\n" + close + "]";
        return;
    }
    // Scalars end up here, and so do empty objects and arrays, which print as {} or [].
    out += value.dump();
}

}  // namespace

bool LevelGenerator::WritePlan(std::string& error) {
    auto designs = DesignCatalog::Load(contentDir / "levels" / "designs.json", error);
    if (!designs) return false;
    const auto file = contentDir / "levels" / "plan.txt";
    if (!LevelPlan::MakeDefault(*designs).Save(file)) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

bool LevelGenerator::Run(bool write, std::vector<std::string>& report) {
    std::string error;
    auto designs = DesignCatalog::Load(contentDir / "levels" / "designs.json", error);
    if (!designs) {
        report.push_back(error);
        return false;
    }
    auto plan = LevelPlan::Load(contentDir / "levels" / "plan.txt", error);
    if (!plan) {
        report.push_back(error);
        return false;
    }
    // Plan entries name a folder, but designs are filed by theme; this map leads from one to the
    // other.
    std::map<std::string, std::string> themes;
    for (const PlanChapter& c : LevelPlan::Chapters()) themes[c.folder] = c.theme;

    ArtCatalog art(contentDir);
    // One builder serves all entries, so its list of missing art gathers over the whole run. It
    // keeps references to the designs and the art catalog, which must outlive it.
    LevelBuilder builder(*designs, art);
    bool ok = true;
    for (const PlanEntry& e : plan->entries) {
        const std::string path = e.folder + "/Level" + std::to_string(e.level);
        const auto file = contentDir / "resources" / e.folder / ("Level" + std::to_string(e.level) + ".json");
        auto theme = themes.find(e.folder);
        if (theme == themes.end()) {
            report.push_back(path + ": unknown chapter folder \"" + e.folder + "\"");
            ok = false;
            continue;
        }
        // Authored levels are only checked for existence, never built, compared or overwritten.
        if (e.authored) {
            if (!std::filesystem::exists(file)) {
                report.push_back(path + ": marked authored but " + file.string() + " is missing");
                ok = false;
            }
            continue;
        }
        auto doc = builder.Build(e, theme->second, error);
        if (doc.is_null()) {
            report.push_back(path + ": " + error);
            ok = false;
            continue;
        }
        std::string text;
        Print(doc, 0, text);
        text += "\n";
        if (write) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out) {
                report.push_back(file.string() + ": cannot be written");
                ok = false;
            }
        } else if (ReadAll(file) != text) {
            report.push_back(path + ": " + file.string() + " differs from what the plan yields (run levelgen build)");
            ok = false;
        }
    }
    // Missing art doesn't stop a level from being built, since the builder falls back to a 120 by
    // 120 size, but it fails the run. Each name is reported once, however many levels use it.
    for (const std::string& name : builder.MissingArt()) {
        report.push_back("missing art: content/art/levels/" + name + ".svg");
        ok = false;
    }
    return ok;
}
