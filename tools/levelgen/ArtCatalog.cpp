#include "tools/levelgen/ArtCatalog.h"

#include <fstream>
#include <regex>
#include <sstream>

ArtCatalog::Size ArtCatalog::SizeOf(const std::string& name) {
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    Size size;
    std::ifstream in(contentDir / "art" / "levels" / (name + ".svg"));
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const std::string svg = text.str();
        static const std::regex ROOT("<svg[^>]*>");
        static const std::regex WIDTH("\\bwidth=\"([0-9]+)\"");
        static const std::regex HEIGHT("\\bheight=\"([0-9]+)\"");
        std::smatch root, w, h;
        if (std::regex_search(svg, root, ROOT)) {
            const std::string tag = root.str();
            if (std::regex_search(tag, w, WIDTH) && std::regex_search(tag, h, HEIGHT))
                size = {std::stoi(w[1].str()), std::stoi(h[1].str())};
        }
    }
    cache[name] = size;
    return size;
}
