/*
 * Draws lines and particle bursts into a headless frame and probes pixels where they should and
 * shouldn't appear. The tests also read positions, particle data and the playing state directly,
 * for behaviour that pixels don't show.
 */
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

using LineAndParticleTest = RenderFixture;

TEST_F(LineAndParticleTest, LineCoversItsWidthAndRoundCapsReachPastTheEnds) {
    auto* line = GameObject::Create("stroke")->AddComponent<LineRenderer>();
    line->SetPositions({{-2, 0, 0}, {2, 0, 0}});  // frame x 160..560 at y 640
    line->SetWidth(0.5f);                         // 50 frame pixels
    line->SetColor(RED);
    Frame();
    EXPECT_TRUE(PixelIs(360, 640, RED));
    // Half the width is 25 pixels, so the line spans about y 615 to 665: 620 is inside and 600 is
    // not.
    EXPECT_TRUE(PixelIs(360, 620, RED));
    EXPECT_TRUE(PixelIs(360, 600, Color::Black()));
    EXPECT_TRUE(PixelIs(575, 640, Color::Black()));

    line->numCapVertices = 4;
    Frame();
    // The caps add a radius of 25 pixels, reaching from about x 135 to 585.
    EXPECT_TRUE(PixelIs(575, 640, RED));
    EXPECT_TRUE(PixelIs(145, 640, RED));
    EXPECT_TRUE(PixelIs(585, 640, Color::Black()));
}

TEST_F(LineAndParticleTest, RepeatedPointsDrawWithoutFailing) {
    auto* line = GameObject::Create("tap")->AddComponent<LineRenderer>();
    line->SetPositions({{0, 0, 0}, {0, 0, 0}});  // a tap: two equal points
    line->SetWidth(0.4f);
    line->SetColor(RED);
    line->numCapVertices = 2;
    Frame();
    EXPECT_TRUE(PixelIs(360, 640, RED));
    line->SetPositionCount(3);
    // The added point reads as zero, and so does an index past the end.
    EXPECT_EQ(line->GetPosition(2), Vector3(0, 0, 0));
    EXPECT_EQ(line->GetPosition(9), Vector3(0, 0, 0));
}

TEST_F(LineAndParticleTest, BurstFallsFadesAndEnds) {
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->material = SolidSprite(10, 10, RED);
    ps->burstCount = 12;
    ps->startSpeed = 1.0f;
    ps->startLifetime = 0.5f;
    ps->gravityModifier = 2.0f;
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    // Play emits the whole burst at once, before any step.
    ASSERT_EQ(ps->Particles().size(), 12u);
    Frame();
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_FALSE(BoundsOf([](Color32 p) { return p.r > 100 && p.g < 50; }).Empty());

    world.RunFor(0.25f);
    float meanY = 0;
    for (const auto& p : ps->Particles()) meanY += p.position.y;
    meanY /= static_cast<float>(ps->Particles().size());
    EXPECT_LT(meanY, -0.3f);  // gravity pulls the burst down
    EXPECT_LT(ps->ColorOf(ps->Particles()[0]).a, 0.6f);

    ps->material = SolidSprite(10, 10, {0, 0, 1, 1});  // swapped picture
    Frame();
    EXPECT_TRUE(BoundsOf([](Color32 p) { return p.r > 100 && p.g < 50; }).Empty());

    // Together with the earlier run this passes the lifetime of 0.5 s, so the burst ends by
    // itself.
    world.RunFor(0.3f);
    EXPECT_FALSE(ps->IsPlaying());
    ps->Play();
    // Stop takes effect at once, without waiting for a step.
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
}

}  // namespace
}  // namespace Engine::Testing
