#include "app/AppOptions.h"
#include "app/AppRunner.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = AppOptions::Parse(argc, argv, exitCode);
    if (!options) return exitCode;
    AppRunner runner(*options);
    return runner.Run();
}
