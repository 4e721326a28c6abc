// levelcheck: reports level templates the game could not load or win.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "tools/levelcheck/LevelChecker.h"
#include "tools/levelcheck/MenuBoundsCheck.h"

// Exit codes: 0 when nothing was reported, 1 when at least one problem was printed, 2 for an
// unknown chapter. Problems go to standard output, the chapter error to standard error.
int main(int argc, char** argv) {
    CLI::App app{"Checks level templates: each must load, and its mode must be winnable."};
    std::string contentDir;
    std::string chapterName;
    std::vector<std::string> paths;
    bool verbose = false;
    app.add_option("--content", contentDir, "content folder (default: the built-in one)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--chapter", chapterName,
                   "only this chapter (\"Human\", \"levelschapterhuman\" or \"HUMAN\"); bare names in PATH are taken "
                   "inside its folder");
    app.add_option("paths", paths, "resource paths such as levels/Level12 (default: every level of the game)");
    app.add_flag("-v,--verbose", verbose, "show the engine's log as well");
    // The macro returns from main by itself on a bad option or --help, with the parser's own exit
    // code.
    CLI11_PARSE(app, argc, argv);

    // The engine's own lines would repeat each fault; the report says it once.
    Engine::Debug::SetLevel(verbose ? Engine::LogLevel::Info : Engine::LogLevel::Off);
    // Set ahead of the checks, since the menu scene's path is also built from this folder at the
    // end.
    if (!contentDir.empty()) Engine::Resources::SetContentDir(contentDir);

    std::optional<Chapter> chapter;
    if (!chapterName.empty()) {
        chapter = LevelChecker::FindChapter(chapterName);
        if (!chapter) {
            std::cerr << "levelcheck: unknown chapter \"" << chapterName << "\"\n";
            return 2;
        }
    }
    if (paths.empty()) {
        paths = chapter ? LevelChecker::LevelPaths(*chapter) : LevelChecker::AllLevelPaths();
    } else if (chapter) {
        // The folder is taken from the chapter's first level path, so the chapter must have at
        // least one level. From "levels/Level1" the prefix is "levels/", which turns a bare
        // "Level12" into "levels/Level12"; paths that already have a slash stay as typed.
        const std::string folder = LevelChecker::LevelPaths(*chapter).front();
        const std::string prefix = folder.substr(0, folder.find('/') + 1);
        for (std::string& path : paths)
            if (path.find('/') == std::string::npos) path = prefix + path;
    }

    // Headless: no window, no audio, settings in memory only.
    Engine::World world;
    LevelChecker::RegisterTypes();
    // One checker serves the whole loop because Looks() is read from it afterwards. It is declared
    // after the world and is therefore destroyed before it.
    LevelChecker checker;
    int broken = 0;
    for (const std::string& path : paths) {
        const CheckReport report = checker.Check(path);
        if (!report.Broken()) continue;
        ++broken;
        std::cout << report.Line() << "\n";
    }
    // A full run also holds the menu's chapter bounds against the chapter table.
    const bool allLevels = !chapter && paths == LevelChecker::AllLevelPaths();
    // Variety is a rule over whole chapters.
    if (allLevels || (chapter && paths == LevelChecker::LevelPaths(*chapter)))
        for (const std::string& fault : VarietyRule::Check(checker.Looks())) {
            // Variety and menu faults add to the same counter, so a template that fails its own
            // check and also repeats a design counts twice in the total.
            ++broken;
            std::cout << fault << "\n";
        }
    if (allLevels)
        for (const std::string& fault :
             MenuBoundsCheck::Check(Engine::Resources::ContentDir() / "scenes" / "Menu1.json")) {
            ++broken;
            std::cout << fault << "\n";
        }
    std::cout << "checked " << paths.size() << " templates, " << broken << " broken" << std::endl;
    return broken > 0 ? 1 : 0;
}
