// The browser's user files: the bytes become a download the page offers.
#include "engine/app/UserFiles.h"

#include <emscripten.h>

#include <string>

namespace Engine {

// Copies the bytes out of the program's heap into a Blob, clicks a temporary link to it, and
// reports either a display path or an error text.
UserFiles::Saved UserFiles::Save(std::string_view fileName, std::string_view bytes) {
    if (!IsPlainName(fileName)) return {false, "", "not a plain file name"};
    // UTF8ToString reads up to a terminating zero, which a string_view need not have.
    const std::string name(fileName);
    // clang-format off
    const int ok = EM_ASM_INT({
        try {
            // slice copies, so the Blob keeps its content once the caller frees `bytes`.
            const data = HEAPU8.slice($0, $0 + $1);
            const blob = new Blob([data], {type: 'application/json'});
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = UTF8ToString($2);
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60000);
            return 1;
        } catch (e) {
            return 0;
        }
    }, bytes.data(), static_cast<int>(bytes.size()), name.c_str());
    // clang-format on
    if (!ok) return {false, "", "the browser refused the download"};
    // A label built from the requested name; the browser decides the real location.
    return {true, "Downloads/" + name, ""};
}

}  // namespace Engine
