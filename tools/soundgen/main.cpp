// soundgen: synthesises the game's sound clips as 16-bit PCM WAV files.
//   soundgen DIR           write the clips into DIR
//   soundgen --check DIR   write them, then verify them and report length and peak
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/soundgen/ClipCheck.h"
#include "tools/soundgen/Clips.h"

int main(int argc, char** argv) {
    CLI::App app{"Game sound synthesiser"};
    std::string outDir;
    bool check = false;
    app.add_option("outdir", outDir, "folder for the .wav files")->required();
    app.add_flag("--check", check, "verify the written clips and print their length and peak");
    CLI11_PARSE(app, argc, argv);

    if (check) return SoundGen::CheckClips(outDir, std::cout) ? 0 : 1;
    return SoundGen::WriteClips(outDir, std::cerr) ? 0 : 1;
}
