/*
 * Writes the results of a run as a web page of captioned pictures and a table of figures, both in
 * one folder. Prepare has to succeed before pictures or files can go there, and ShotPath gives the
 * name under which the caller saves each picture. The page refers to pictures by bare file name,
 * so the folder can be moved as a whole.
 */
#include "app/autoplay/ContactSheet.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/log/Debug.h"

namespace {

// Works character by character, so the ampersand of an inserted entity is not escaped again.
std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

bool ContactSheet::Prepare() const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Engine::Debug::LogError("contact sheet folder \"" + folder.string() + "\" cannot be created: " + ec.message());
        return false;
    }
    return true;
}

// Slashes become underscores, which keeps the pictures in one flat folder: levels/Level5 gives
// levels_Level5.png.
std::string ContactSheet::ShotName(const std::string& levelPath) {
    std::string name = levelPath;
    for (char& c : name)
        if (c == '/') c = '_';
    return name + ".png";
}

// Both files are replaced on each call, so the caller passes all results so far and not just the
// new one.
bool ContactSheet::Write(const std::vector<LevelResult>& results) const {
    std::ofstream html(folder / "index.html");
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Autoplay contact sheet</title>\n"
            "<style>body{font-family:sans-serif;background:#222;color:#eee}"
            ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(180px,1fr));gap:12px}"
            "figure{margin:0}img{width:100%;border:1px solid #555}figcaption{font-size:13px}</style>\n"
            "</head><body>\n<h1>Autoplay: "
         << results.size() << " levels</h1>\n<div class=\"grid\">\n";
    for (const LevelResult& r : results) {
        html << "<figure>";
        // A level without a saved picture still gets its caption.
        if (!r.screenshot.empty()) html << "<img src=\"" << Html(r.screenshot) << "\" alt=\"" << Html(r.path) << "\">";
        html << "<figcaption>" << Html(r.path) << " &mdash; won in " << Fixed(r.gameSecondsToWin, 2)
             << " s</figcaption></figure>\n";
    }
    html << "</div>\n</body></html>\n";

    std::ofstream csv(folder / "autoplay.csv");
    csv << "level,path,gameSecondsToWin,switchMs,rssKiB\n";
    // A negative switch time leaves its column empty, so it cannot be mistaken for a measured
    // value.
    for (const LevelResult& r : results)
        csv << r.level << ',' << r.path << ',' << Fixed(r.gameSecondsToWin, 3) << ','
            << (r.switchMs < 0 ? std::string() : Fixed(r.switchMs, 3)) << ',' << r.rssKiB << '\n';
    // A stream that could not be opened is in a failed state too, so this also catches a missing
    // folder.
    if (!html || !csv) {
        Engine::Debug::LogError("contact sheet files in \"" + folder.string() + "\" could not be written");
        return false;
    }
    return true;
}
