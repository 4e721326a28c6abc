// levelgen: makes the game's level templates from the reviewable plan.
//   levelgen plan  --content DIR   write the default plan (content/levels/plan.txt)
//   levelgen build --content DIR   write every generated template
//   levelgen check --content DIR   fail if a committed template differs from the plan's
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/levelgen/LevelGenerator.h"

int main(int argc, char** argv) {
    CLI::App app{"Level template generator"};
    std::string command;
    std::string content = "content";
    app.add_option("command", command, "plan, build or check")
        ->required()
        ->check(CLI::IsMember({"plan", "build", "check"}));
    app.add_option("--content", content, "content folder");
    CLI11_PARSE(app, argc, argv);

    LevelGenerator generator(content);
    if (command == "plan") {
        std::string error;
        if (!generator.WritePlan(error)) {
            std::cerr << "levelgen: " << error << "\n";
            return 1;
        }
        std::cout << "levelgen: wrote " << content << "/levels/plan.txt\n";
        return 0;
    }
    std::vector<std::string> report;
    const bool ok = generator.Run(command == "build", report);
    for (const std::string& line : report) std::cerr << "levelgen: " << line << "\n";
    if (ok) std::cout << "levelgen: " << (command == "build" ? "templates written" : "templates up to date") << "\n";
    return ok ? 0 : 1;
}
