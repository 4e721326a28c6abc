// The documentation screenshots, taken by the app itself exactly as the
// README says (scripts/screenshots.sh), and checked by their pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/Texture2D.h"

namespace fs = std::filesystem;

namespace {

constexpr int FRAME_H = 1280;

struct Pixel {
    int r, g, b, a;
};

class ScreenshotsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // CTest runs the cases as parallel processes: one folder each.
        dir = fs::temp_directory_path() / ("screenshots_test_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        const std::string command = "\"" + std::string(GAME_SOURCE_DIR) + "/scripts/screenshots.sh\" \"" +
                                    GAME_BINARY_DIR + "\" \"" + dir.string() + "\" > /dev/null";
        status = std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void SetUp() override { ASSERT_EQ(status, 0) << "scripts/screenshots.sh failed"; }

    static std::shared_ptr<Engine::Texture2D> Shot(const std::string& name) {
        auto texture = Engine::Texture2D::LoadFromFile(dir / (name + ".png"));
        EXPECT_NE(texture, nullptr) << name;
        return texture;
    }
    static std::shared_ptr<Engine::Texture2D> Art(const std::string& path) {
        const fs::path cooked = fs::path(GAME_BINARY_DIR) / "content" / path;
        auto texture = Engine::Texture2D::LoadFromFile(cooked);
        EXPECT_NE(texture, nullptr) << cooked;
        return texture;
    }
    /// Frame pixel at screen (x, y), y down as in the scripts.
    static Pixel At(const Engine::Texture2D& frame, float x, float y) {
        const auto c = frame.GetPixel32(static_cast<int>(x), FRAME_H - 1 - static_cast<int>(y));
        return {c.r, c.g, c.b, c.a};
    }
    /// World point to screen pixels (camera at the origin, 100 px per unit).
    static float SX(float wx) { return 360.0f + wx * 100.0f; }
    static float SY(float wy) { return 640.0f - wy * 100.0f; }

    /// Share of `art`'s opaque pixels (drawn centred at world (cx, cy), 100 px
    /// per unit) that the frame shows in their own colour, counting only those
    /// within `radius` world units of (lx, ly).
    static double ShownShare(const Engine::Texture2D& frame, const Engine::Texture2D& art, float cx, float cy, float lx,
                             float ly, float radius) {
        int shown = 0, counted = 0;
        for (int y = 0; y < art.Height(); ++y)
            for (int x = 0; x < art.Width(); ++x) {
                const auto a = art.GetPixel32(x, y);
                if (a.a < 250) continue;
                const float wx = cx + (static_cast<float>(x) + 0.5f - art.Width() / 2.0f) / 100.0f;
                const float wy = cy + (static_cast<float>(y) + 0.5f - art.Height() / 2.0f) / 100.0f;
                if (std::hypot(wx - lx, wy - ly) > radius) continue;
                ++counted;
                const Pixel f = At(frame, SX(wx), SY(wy));
                if (std::abs(f.r - a.r) <= 12 && std::abs(f.g - a.g) <= 12 && std::abs(f.b - a.b) <= 12) ++shown;
            }
        return counted ? static_cast<double>(shown) / counted : 0.0;
    }
    static bool Orange(Pixel p) { return p.r > 200 && p.g > 100 && p.g < 200 && p.b < 100; }
    /// Share of the frame's pixels within `radius` world units of (cx, cy) that pass `test`.
    template <class Test>
    static double Share(const Engine::Texture2D& frame, float cx, float cy, float radius, Test test) {
        int hit = 0, counted = 0;
        for (float y = cy - radius; y <= cy + radius; y += 0.02f)
            for (float x = cx - radius; x <= cx + radius; x += 0.02f) {
                if (std::hypot(x - cx, y - cy) > radius) continue;
                ++counted;
                hit += test(At(frame, SX(x), SY(y)));
            }
        return counted ? static_cast<double>(hit) / counted : 0.0;
    }

    static inline fs::path dir;
    static inline int status = -1;
};

nlohmann::json Level(const std::string& path) {
    std::ifstream in(fs::path(GAME_SOURCE_DIR) / "content/resources" / (path + ".json"));
    return nlohmann::json::parse(in, nullptr, true, true);
}
std::pair<float, float> PositionOf(const nlohmann::json& level, const std::string& name) {
    for (const auto& child : level["objects"][0]["children"])
        if (child["name"] == name) return {child["position"][0].get<float>(), child["position"][1].get<float>()};
    ADD_FAILURE() << "no " << name;
    return {0, 0};
}

}  // namespace

TEST_F(ScreenshotsTest, UnderTheXrayLensTheRightBagShowsTheKeyAndTheWrongOneDoesNot) {
    const auto level = Level("levels/Level10");
    const auto [kx, ky] = PositionOf(level, "treasure");
    const auto [jx, jy] = PositionOf(level, "junk1");
    const auto key = Art("art/levels/key.png");
    const auto right = Shot("xray-right"), wrong = Shot("xray-wrong");
    ASSERT_TRUE(key && right && wrong);
    // Lens centres as the shot scripts put them: finger (269, 705) and (527, 767),
    // glass 0.8 above it, lens at (-0.06, 0.06) of the glass, all scaled by 1.2.
    auto lens = [](float fx, float fy) {
        return std::pair<float, float>{(fx - 360.0f) / 100.0f - 0.072f, (640.0f - fy) / 100.0f + 0.8f + 0.072f};
    };
    const auto [rx, ry] = lens(269, 705);
    const auto [wx, wy] = lens(527, 767);
    const float inside = 0.85f;  // just within the lens (0.89 units)
    EXPECT_GT(ShownShare(*right, *key, kx, ky, rx, ry, inside), 0.8) << "the key is seen inside the right bag";
    EXPECT_LT(ShownShare(*wrong, *key, jx, jy, wx, wy, inside), 0.2) << "no key inside the wrong bag";
    // Outside the lens nothing inside shows: the key's far side is still hidden in the right shot.
    EXPECT_LT(ShownShare(*right, *key, kx, ky, kx - 2.0f, ky - 2.0f, 1.6f), 0.05);
}

TEST_F(ScreenshotsTest, TheDrawHintFlashesTheDotsInStrokeOrder) {
    const auto level = Level("levels/Level1");
    std::vector<std::pair<float, float>> markers;
    for (const auto& child : level["objects"][0]["children"])
        if (child["name"] == "hint")
            for (const auto& m : child["children"])
                markers.push_back({m["position"][0].get<float>(), m["position"][1].get<float>()});
    ASSERT_EQ(markers.size(), 3u);
    auto flashing = [&](const std::string& shot) {
        const auto frame = Shot(shot);
        std::string s;
        for (const auto& [x, y] : markers) s += frame && Orange(At(*frame, SX(x) + 14, SY(y))) ? 'o' : '-';
        return s;
    };
    EXPECT_EQ(flashing("draw-hint-1"), "o--");
    EXPECT_EQ(flashing("draw-hint-2"), "oo-");
    EXPECT_EQ(flashing("draw-hint"), "-oo") << "the first has settled, the last two flash";
}

TEST_F(ScreenshotsTest, TheSettingsTogglesShowWholeInTheTopBarAndLeaveTheQuestClear) {
    const auto frame = Shot("settings-popup"), closed = Shot("xray-tutorial-1");
    ASSERT_TRUE(frame && closed);
    // The toggles (96 px, at x 196, 302, 408 and y 78 from the top), and the Privacy
    // entry after them at x 514, show their own pictures: nothing of the top bar or the
    // title is drawn over them.
    const char* icons[] = {"art/ui/music_on.png", "art/ui/sound_on.png", "art/ui/vibrate_on.png",
                           "art/ui/icon_privacy.png"};
    for (int i = 0; i < 4; ++i) {
        const auto art = Art(icons[i]);
        ASSERT_TRUE(art);
        int same = 0, counted = 0;
        for (int y = 0; y < 96; y += 3)
            for (int x = 0; x < 96; x += 3) {
                const auto a = art->GetPixel32(x * art->Width() / 96, art->Height() - 1 - y * art->Height() / 96);
                if (a.a < 250) continue;
                ++counted;
                const Pixel f = At(*frame, 148.0f + 106.0f * i + x, 30.0f + y);
                same += std::abs(f.r - a.r) < 40 && std::abs(f.g - a.g) < 40 && std::abs(f.b - a.b) < 40;
            }
        ASSERT_GT(counted, 0);
        EXPECT_GT(static_cast<double>(same) / counted, 0.9) << icons[i];
    }
    // The quest card (640 x 130 at y 255) looks exactly as with the settings closed.
    int differ = 0;
    for (int y = 192; y < 318; y += 2)
        for (int x = 42; x < 678; x += 2) {
            const Pixel a = At(*frame, x, y), b = At(*closed, x, y);
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differ, 0);
}

TEST_F(ScreenshotsTest, TheFirstLaunchAsksAboutPrivacyInTheGamesOwnButtons) {
    const auto frame = Shot("consent-popup");
    ASSERT_TRUE(frame);
    // The three answers, one button picture each (left of their labels), on the card.
    struct Button {
        const char* name;
        float y;
        bool (*colour)(Pixel);
    };
    const Button buttons[] = {
        {"accept all (green)", 700, [](Pixel p) { return p.g > 170 && p.r < 130 && p.b < 130; }},
        {"refuse all (pink)", 830, [](Pixel p) { return p.r > 220 && p.g < 140 && p.b > 100; }},
        {"choose (blue)", 960, [](Pixel p) { return p.b > 200 && p.r < 120 && p.g > 130; }},
    };
    for (const Button& b : buttons) {
        int matching = 0;
        for (int x = 160; x < 220; x += 4) matching += b.colour(At(*frame, static_cast<float>(x), b.y));
        EXPECT_GE(matching, 13) << b.name;
    }
    // The title in the popups' pink, the card white behind the text, the splash dimmed around it.
    int pink = 0;
    for (int x = 180; x < 540; x += 2) {
        const Pixel p = At(*frame, static_cast<float>(x), 240);
        pink += p.r > 220 && p.g < 150 && p.b > 100 && p.b < 180;
    }
    EXPECT_GT(pink, 20);
    const Pixel card = At(*frame, 360, 580);
    EXPECT_GT(card.r + card.g + card.b, 740);
    const Pixel outside = At(*frame, 12, 1200);
    EXPECT_LT(outside.r + outside.g + outside.b, 300);
}

TEST_F(ScreenshotsTest, ThePrivacyEntryOpensThePlayersChoicesOverTheLevel) {
    const auto frame = Shot("privacy-entry");
    ASSERT_TRUE(frame);
    // Each of the three choices (chips at x 560, y 350, 460, 570) says ON in the game's teal:
    // under the implied consent mode a choice never made counts as granted.
    for (int i = 0; i < 3; ++i) {
        int teal = 0;
        for (int y = 330; y < 370; ++y)
            for (int x = 530; x < 590; ++x) {
                const Pixel p = At(*frame, static_cast<float>(x), static_cast<float>(y) + 110.0f * i);
                teal += p.g > 150 && p.b > 140 && p.r < 120;
            }
        EXPECT_GT(teal, 60) << "choice " << i;
    }
    // The download (blue) and delete (pink) buttons below them.
    const Pixel download = At(*frame, 170, 720);
    EXPECT_TRUE(download.b > 200 && download.r < 120) << download.r << "," << download.g << "," << download.b;
    const Pixel remove = At(*frame, 170, 840);
    EXPECT_TRUE(remove.r > 220 && remove.g < 140) << remove.r << "," << remove.g << "," << remove.b;
}

TEST_F(ScreenshotsTest, AfterTheEraseWinNothingOfTheCoverIsLeftOverThePrize) {
    const auto level = Level("levels/Level4");
    const auto [px, py] = PositionOf(level, "prize0");
    const auto frame = Shot("erase-win");
    const auto star = Art("art/levels/max/star.png");
    ASSERT_TRUE(frame && star);
    EXPECT_GT(ShownShare(*frame, *star, px, py, px, py, 5.0f), 0.9) << "the star shows whole";
    // No mud brown anywhere on the cover's square.
    int mud = 0;
    for (float y = py - 1.2f; y < py + 1.2f; y += 0.05f)
        for (float x = px - 1.2f; x < px + 1.2f; x += 0.05f) {
            const Pixel p = At(*frame, SX(x), SY(y));
            mud += p.r > 90 && p.r < 170 && p.g > 50 && p.g < 110 && p.b < 70;
        }
    EXPECT_EQ(mud, 0);
}

namespace {

bool Near(Pixel p, int r, int g, int b, int tolerance) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
// The tick's disc (#5BC95B) and its white check mark and ring.
bool TickPixel(Pixel p) { return Near(p, 0x5B, 0xC9, 0x5B, 30) || (p.r > 235 && p.g > 235 && p.b > 235); }
// The skin of the tutorial and hint hands (#FFE0C2).
bool HandPixel(Pixel p) { return Near(p, 0xFF, 0xE0, 0xC2, 8); }
/// The tick badge of a level's iconSuccess, where the template puts it (or at `movedTo`).
std::pair<float, float> TickOf(const nlohmann::json& level, std::pair<float, float> movedTo) {
    for (const auto& child : level["objects"][0]["children"])
        if (child["name"] == "iconSuccess") {
            const auto& badge = child["children"][0]["position"];
            return {movedTo.first + badge[0].get<float>(), movedTo.second + badge[1].get<float>()};
        }
    ADD_FAILURE() << "no iconSuccess";
    return {0, 0};
}

}  // namespace

TEST_F(ScreenshotsTest, TheWinTickIsShownWholeBesideWhatWasFound) {
    // Level 9: the coin rests in the one slot, the tick beside it.
    const auto search = Level("levels/Level9");
    const auto [sx, sy] = TickOf(search, PositionOf(search, "iconSuccess"));
    const auto [rowX, rowY] = PositionOf(search, "Destination");
    // Level 10: the X-ray glass rests on the key's bag; the tick is drawn over its rim.
    const auto xray = Level("levels/Level10");
    const auto [kx, ky] = PositionOf(xray, "treasure");
    const auto [xx, xy] = TickOf(xray, PositionOf(xray, "posSuccessXray"));
    const auto searchWin = Shot("search-win"), xrayWin = Shot("xray-win");
    ASSERT_TRUE(searchWin && xrayWin);
    struct Case {
        const char* name;
        const Engine::Texture2D& frame;
        float tickX, tickY, foundX, foundY;
    };
    for (const Case& c : {Case{"search", *searchWin, sx, sy, rowX, rowY}, Case{"xray", *xrayWin, xx, xy, kx, ky}}) {
        EXPECT_GT(Share(c.frame, c.tickX, c.tickY, 0.3f, TickPixel), 0.95) << c.name << ": the whole tick shows";
        EXPECT_LT(std::hypot(c.tickX - c.foundX, c.tickY - c.foundY), 1.4f) << c.name << ": beside the find";
        EXPECT_LT(Share(c.frame, c.foundX, c.foundY, 0.3f, TickPixel), 0.2) << c.name << ": not over the find";
    }
    // The coin is in its slot: its orange rim and face fill the slot's middle.
    EXPECT_GT(Share(*searchWin, rowX, rowY, 0.4f,
                    [](Pixel p) { return Near(p, 0xFF, 0xB0, 0x20, 30) || Near(p, 0xFF, 0xC2, 0x33, 30); }),
              0.6);
}

TEST_F(ScreenshotsTest, TheRubbingHandOfLevel7IsGoneOnItsWinScreen) {
    const auto rubbing = Shot("hint-hand-1"), won = Shot("hint-hand");
    ASSERT_TRUE(rubbing && won);
    // Over the whole play area.
    EXPECT_GT(Share(*rubbing, 0.0f, -0.5f, 2.6f, HandPixel), 0.005) << "the hand rubs while the finger is down";
    EXPECT_EQ(Share(*won, 0.0f, -0.5f, 2.6f, HandPixel), 0.0) << "no hand on the win screen";
}

TEST_F(ScreenshotsTest, TheHumanChapterHatSitsOnTheManAndLeavesHisFaceClear) {
    const fs::path sheet = dir / "human-sheet";
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy GAME_COOKED_DIR=\"" +
                                std::string(GAME_BINARY_DIR) + "/content\" \"" + GAME_BINARY_DIR +
                                "/app\" --headless --autoplay --chapter Human --from 1 --to 1 --data-dir \"" +
                                (dir / "human-data").string() + "\" --log-level error --contact-sheet \"" +
                                sheet.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto frame = Engine::Texture2D::LoadFromFile(sheet / "levelschapterhuman_Level1.png");
    const auto level = Level("levelschapterhuman/Level1");
    const auto [tx, ty] = PositionOf(level, "posSuccessDrag");
    const auto [hx, hy] = PositionOf(level, "delivered");
    const auto hat = Art("art/levels/human/hat.png");
    ASSERT_TRUE(frame && hat);
    EXPECT_GT(ShownShare(*frame, *hat, hx, hy, hx, hy, 2.0f), 0.9) << "the hat shows whole";
    EXPECT_GT(hy - ty, 0.6f) << "on top of the man's head";
    // His eyes (navy with a white glint, 0.2 either side of his middle, 0.24 above the picture's centre) are not
    // covered.
    for (float side : {-0.2f, 0.2f})
        EXPECT_GT(Share(*frame, tx + side, ty + 0.24f, 0.04f, [](Pixel p) { return Near(p, 0x2B, 0x3A, 0x55, 30); }),
                  0.6)
            << "eye at " << side;
}

TEST_F(ScreenshotsTest, EachModeChipShowsItsOwnModesIcon) {
    // The chip's icon: 56 px at (238, 352) on screen.
    const std::pair<const char*, const char*> modes[] = {{"draw", "art/tools/pencil.png"},
                                                         {"erase", "art/tools/eraser.png"},
                                                         {"search", "art/tools/glass.png"},
                                                         {"xray", "art/tools/xray.png"},
                                                         {"drag", "art/ui/hand.png"}};
    auto likeness = [&](const Engine::Texture2D& frame, const Engine::Texture2D& art) {
        int same = 0, counted = 0;
        for (int y = 0; y < 56; y += 2)
            for (int x = 0; x < 56; x += 2) {
                const auto a = art.GetPixel32(x * art.Width() / 56, art.Height() - 1 - y * art.Height() / 56);
                if (a.a < 250) continue;
                ++counted;
                const Pixel f = At(frame, 210.0f + x, 324.0f + y);
                same += std::abs(f.r - a.r) < 40 && std::abs(f.g - a.g) < 40 && std::abs(f.b - a.b) < 40;
            }
        return counted ? static_cast<double>(same) / counted : 0.0;
    };
    const std::pair<const char*, const char*> shots[] = {{"draw-hint", "draw"},
                                                         {"drag-tutorial", "drag"},
                                                         {"erase-win", "erase"},
                                                         {"search-win", "search"},
                                                         {"xray-tutorial", "xray"}};
    for (const auto& [shot, mode] : shots) {
        const auto frame = Shot(shot);
        ASSERT_TRUE(frame);
        std::string best;
        double bestLikeness = 0, runnerUp = 0;
        for (const auto& [name, icon] : modes) {
            const auto art = Art(icon);
            ASSERT_TRUE(art);
            const double l = likeness(*frame, *art);
            if (l > bestLikeness) {
                runnerUp = bestLikeness;
                bestLikeness = l;
                best = name;
            } else {
                runnerUp = std::max(runnerUp, l);
            }
        }
        EXPECT_EQ(best, mode) << shot;
        // Sampled at the chip's size, so not exact; but clearly this icon and no other.
        EXPECT_GT(bestLikeness, 0.6) << shot;
        EXPECT_GT(bestLikeness - runnerUp, 0.25) << shot;
    }
}

TEST_F(ScreenshotsTest, DragAndXrayAreFirstMetWithATutorialWhoseHandWaitsForTheFinger) {
    const auto drag = Shot("drag-tutorial"), xray = Shot("xray-tutorial"), xrayEarlier = Shot("xray-tutorial-1");
    const auto held = Shot("hand-pause"), heldEarlier = Shot("hand-pause-1");
    ASSERT_TRUE(drag && xray && xrayEarlier && held && heldEarlier);
    // The bubble: the card over the top of the play area (620 x 104 at y 458), with its text.
    auto bubble = [](const Engine::Texture2D& frame) {
        int card = 0, ink = 0, counted = 0;
        for (int y = 420; y < 500; y += 2)
            for (int x = 70; x < 650; x += 2) {
                const Pixel p = At(frame, x, y);
                ++counted;
                card += p.r > 240 && p.g > 240 && p.b > 240;
                ink += Near(p, 0x2B, 0x3A, 0x55, 40);
            }
        return std::pair<double, double>{static_cast<double>(card) / counted, static_cast<double>(ink) / counted};
    };
    for (const auto* frame : {drag.get(), xray.get()}) {
        const auto [card, ink] = bubble(*frame);
        EXPECT_GT(card, 0.6);
        EXPECT_GT(ink, 0.03) << "a line of text";
    }
    // The hand's middle, in screen pixels, over the play area.
    auto handAt = [](const Engine::Texture2D& frame) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 390; y < 1030; y += 2)
            for (int x = 20; x < 700; x += 2)
                if (HandPixel(At(frame, x, y))) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        return std::tuple<double, double, int>{n ? sx / n : 0, n ? sy / n : 0, n};
    };
    const auto [dx, dy, dn] = handAt(*drag);
    EXPECT_GT(dn, 100) << "the drag tutorial's hand is on the picture";
    const auto [ax, ay, an] = handAt(*xrayEarlier);
    const auto [bx, by, bn] = handAt(*xray);
    ASSERT_GT(an, 100);
    ASSERT_GT(bn, 100);
    EXPECT_GT(std::hypot(ax - bx, ay - by), 20.0) << "left alone, the hand moves on";
    const auto [hx, hy, hn] = handAt(*heldEarlier);
    const auto [kx, ky, kn] = handAt(*held);
    ASSERT_GT(hn, 100);
    EXPECT_LT(std::hypot(hx - kx, hy - ky), 2.0) << "with the finger down, it waits";
    EXPECT_EQ(hn, kn);
}
