/*
 * Finds a picture's pixel size by searching the text of its opening svg tag for width and height,
 * without parsing the XML. Results are cached by name, misses included, so a file added or changed
 * later is not noticed by the same catalog.
 */
#include "tools/levelgen/ArtCatalog.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {
// The integer value of attribute `name` inside the tag text, or 0.
int Attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps "width" from matching inside "stroke-width".
    const std::string key = " " + name + "=\"";
    const auto at = tag.find(key);
    if (at == std::string::npos) return 0;
    const char* first = tag.data() + at + key.size();
    int value = 0;
    const auto [end, ec] = std::from_chars(first, tag.data() + tag.size(), value);
    // The number must run right up to the closing quote, so "100px" and "12.5" both give 0.
    return ec == std::errc() && *end == '"' ? value : 0;
}
}  // namespace

ArtCatalog::Size ArtCatalog::SizeOf(const std::string& name) {
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    Size size;
    std::ifstream in(contentDir / "art" / "levels" / (name + ".svg"));
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const std::string svg = text.str();
        const auto open = svg.find("<svg");
        const auto close = open == std::string::npos ? open : svg.find('>', open);
        if (close != std::string::npos) {
            // Whitespace before each attribute may be a newline; normalise it.
            std::string tag = svg.substr(open, close - open);
            for (char& c : tag)
                if (c == '\n' || c == '\t' || c == '\r') c = ' ';
            size = {Attribute(tag, "width"), Attribute(tag, "height")};
            // Both sides or neither: a missing height clears the width too, which is why Exists
            // can test the width alone.
            if (size.width <= 0 || size.height <= 0) size = {};
        }
    }
    cache[name] = size;
    return size;
}
