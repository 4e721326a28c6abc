// The documentation screenshots, taken by the app itself exactly as the
// README says (scripts/screenshots.sh), and checked by their pixels.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

TEST_F(ScreenshotsTest, TheSettingsTogglesAreDrawnOverTheQuestCard) {
    const auto frame = Shot("settings-popup");
    ASSERT_TRUE(frame);
    // The toggles (96 px, at x 75 and y 200, 306, 412 from the top) show their
    // own pictures; the first overlaps the quest card, which would cover it if drawn later.
    // The fourth, below them, is the Privacy entry.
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
                const Pixel f = At(*frame, 27.0f + x, 152.0f + 106.0f * i + y);
                same += std::abs(f.r - a.r) < 40 && std::abs(f.g - a.g) < 40 && std::abs(f.b - a.b) < 40;
            }
        ASSERT_GT(counted, 0);
        EXPECT_GT(static_cast<double>(same) / counted, 0.9) << icons[i];
    }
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
