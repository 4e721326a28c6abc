#pragma once
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/ServerOptions.h"

namespace GameServer {

/// How an option reads on the command line.
enum class OptionShape {
    Value,    ///< --name VALUE, the last one wins
    List,     ///< --name VALUE, repeatable, collected in order
    Flag,     ///< --name alone sets true
    OffFlag,  ///< --no-name alone sets false (the config key holds the positive form)
};

/// One option: its command-line name, config key, type, default, check and
/// help. The command line, the config file, --help and the docs' option list
/// all come from these rows, so both ways in refuse the same values.
struct OptionRow {
    std::string name;       ///< "--max-body"; empty: config file only
    std::string configKey;  ///< "maxBody"; empty: command line only
    OptionShape shape = OptionShape::Value;
    std::string valueName;  ///< "BYTES" in the help
    std::string help;
    /// Checks the value (a JSON value; command-line text is converted by
    /// `type` first) and stores it; throws OptionError when refused.
    std::function<void(ServerOptions&, const nlohmann::json&)> apply;
    /// The default as text, read from a default-constructed ServerOptions.
    std::function<std::string(const ServerOptions&)> show;
    /// The JSON type command-line text is converted to.
    nlohmann::json::value_t type = nlohmann::json::value_t::string;
};

/// A value an option refuses; the message names no origin (the caller adds it).
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::vector<OptionRow>& OptionTable();

/// Reads a JSON config file into `options` (keys present override). Throws
/// std::runtime_error with a readable message on a bad file or value.
void LoadConfigFile(const std::filesystem::path& file, ServerOptions& options);

/// The outcome of reading a command line: the options, or the exit code and
/// what to print (help, an error).
struct CommandLine {
    std::optional<ServerOptions> options;
    int exitCode = 0;
};

/// Reads `--config FILE` first, then every other option on the command line
/// (which wins). Help and errors go to `out` / `err`.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The option list as a Markdown table (docs/server.md carries it).
std::string OptionTableMarkdown();

}  // namespace GameServer
