/*
 * Runs ConvexDecomposition on sound and on degenerate outlines and checks each piece against the
 * limits passed in: at most 8 corners, edges of at least 0.01 and an area above 1e-5. For sound
 * outlines the pieces must also add up to the area of the outline.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/physics/ConvexDecomposition.h"

using namespace Engine;

namespace {

// Shoelace formula: the cross products of neighbouring corners are summed and halved. The sign
// gives the winding, positive for counter-clockwise. For the unit square the terms are 0, 1, 1 and
// 0, so the area is 1.
float Area(const std::vector<Vector2>& p) {
    float twice = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector2 a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5f;
}

// An ASSERT in here leaves only this helper, not the calling test. An empty list passes, because
// there is no piece to check.
void ExpectBackendReady(const std::vector<std::vector<Vector2>>& pieces) {
    for (const auto& piece : pieces) {
        ASSERT_GE(piece.size(), 3u);
        ASSERT_LE(piece.size(), 8u);
        EXPECT_GT(Area(piece), 1e-5f);  // counter-clockwise, with area
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
            // The cross product of two successive edges is positive for a left turn. Zero means
            // three corners in line, which is refused too.
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << "not strictly convex";
            EXPECT_GE(Vector2::Distance(a, b), 0.01f);
        }
    }
}

TEST(ConvexDecompositionTest, OutlinesBecomeConvexPiecesCoveringTheSameArea) {
    std::vector<Vector2> circle;
    // 24 steps of 15 degrees close the full circle without repeating the first point.
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 15.0f * Mathf::DEG2RAD;
        circle.push_back({std::cos(a), std::sin(a)});
    }
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        std::size_t maxPieces;
    };
    // The L shape and the 24-gon may give at most as many pieces as a plain triangulation, corners
    // minus two: 6 - 2 = 4 and 24 - 2 = 22.
    const Case cases[] = {
        {"square stays whole", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
        {"square with a point on an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"24-gon", circle, 22},
        {"closing point repeated", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = ConvexDecomposition::Decompose(c.outline, 8, 0.01f, 1e-5f);
        ASSERT_FALSE(pieces.empty());
        EXPECT_LE(pieces.size(), c.maxPieces);
        ExpectBackendReady(pieces);
        float total = 0.0f;
        for (const auto& p : pieces) total += Area(p);
        std::vector<Vector2> cleaned = c.outline;
        // A clockwise outline has a negative area, -1 for the square, while the pieces are
        // counter-clockwise and sum to +1.
        EXPECT_NEAR(total, std::fabs(Area(cleaned)), 1e-4f);
    }
}

TEST(ConvexDecompositionTest, DegenerateOutlinesGiveNothingOrValidPieces) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: no points, too few points, points on one line, sides shorter than the minimum
    // edge, and a coordinate that is not a number.
    const std::vector<std::vector<Vector2>> none = {
        {}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {0.004f, 0}, {0, 0.004f}}, {{nan, 0}, {1, 0}, {0, 1}},
    };
    for (const auto& outline : none) EXPECT_TRUE(ConvexDecomposition::Decompose(outline, 8, 0.01f, 1e-5f).empty());
    // A self-crossing bow tie must end, and whatever it gives must be usable.
    const auto bowTie = ConvexDecomposition::Decompose({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 8, 0.01f, 1e-5f);
    ExpectBackendReady(bowTie);
}

}  // namespace
