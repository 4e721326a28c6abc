/*
 * Turns an outline into convex pieces: it cleans the points, makes them counter-clockwise, keeps a
 * convex outline that fits whole, and cuts the rest into triangles. The helpers rely on that
 * winding, so the reversal must come before the convexity and ear tests. Acceptable filters the
 * pieces before they are returned, so the result may cover less than the outline.
 */
#include "engine/physics/ConvexDecomposition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Engine {
namespace {

// Twice the signed area of triangle o, a, b: positive when the path turns left. For (0,0), (1,0),
// (0,1) it is 1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for counter-clockwise points and 0 for an empty list.
float SignedArea(const std::vector<Vector2>& p) {
    float twice = 0.0f;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const Vector2 a = p[i], b = p[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5f;
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, p) >= 0.0f && Cross(b, c, p) >= 0.0f && Cross(c, a, p) >= 0.0f;
}

/// Drops points closer than `minEdge` to the previous kept one (and a last
/// point that closes onto the first), then points lying on the line of their
/// neighbours. `collinearArea` is the least triangle area that counts as a turn.
std::vector<Vector2> Clean(const std::vector<Vector2>& in, float minEdge, float collinearArea) {
    const float minSq = minEdge * minEdge;
    std::vector<Vector2> out;
    out.reserve(in.size());
    for (Vector2 p : in) {
        // NaN must go first: its comparisons are false, so the distance test below would let it
        // through.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!out.empty() && (p - out.back()).SqrMagnitude() < minSq) continue;
        out.push_back(p);
    }
    while (out.size() > 1 && (out.back() - out.front()).SqrMagnitude() < minSq) out.pop_back();
    bool removed = true;
    // Removing a point changes its neighbours' corners, and the loop index then steps past the
    // next point, so passes repeat until one removes nothing.
    while (removed && out.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            const std::size_t n = out.size();
            const Vector2 prev = out[(i + n - 1) % n], next = out[(i + 1) % n];
            if (std::fabs(Cross(prev, out[i], next)) * 0.5f < collinearArea) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return out;
}

// For counter-clockwise points, true when no corner turns right; straight corners pass.
bool IsConvex(const std::vector<Vector2>& p) {
    for (std::size_t i = 0, n = p.size(); i < n; ++i)
        if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < 0.0f) return false;
    return true;
}

// Compares every pair of points, not just neighbours, because two distant corners of a thin piece
// can also lie too close.
bool Acceptable(const std::vector<Vector2>& piece, float minEdge, float minArea) {
    if (piece.size() < 3) return false;
    const float minSq = minEdge * minEdge;
    for (std::size_t i = 0; i < piece.size(); ++i)
        for (std::size_t j = i + 1; j < piece.size(); ++j)
            if ((piece[i] - piece[j]).SqrMagnitude() < minSq) return false;
    return SignedArea(piece) >= minArea && IsConvex(piece);
}

}  // namespace

std::vector<std::vector<Vector2>> ConvexDecomposition::Decompose(const std::vector<Vector2>& outline, int maxVertices,
                                                                 float minEdge, float minArea) {
    std::vector<std::vector<Vector2>> pieces;
    // Far below the piece limit, so a shallow corner is dropped only when it hardly changes the
    // outline.
    const float collinearArea = minArea * 0.01f;
    std::vector<Vector2> poly = Clean(outline, minEdge, collinearArea);
    if (poly.size() < 3) return pieces;
    if (SignedArea(poly) < 0.0f) std::reverse(poly.begin(), poly.end());
    if (SignedArea(poly) < minArea) return pieces;

    // A convex outline with too many points is also cut: 10 points with a limit of 8 become at
    // most 8 triangles.
    if (IsConvex(poly) && static_cast<int>(poly.size()) <= maxVertices) {
        if (Acceptable(poly, minEdge, minArea)) pieces.push_back(poly);
        return pieces;
    }

    // Ear clipping: O(n^2) per ear, fine for hand-made outlines.
    std::vector<Vector2> rest = poly;
    std::size_t i = 0, misses = 0;
    while (rest.size() > 3) {
        const std::size_t n = rest.size();
        const std::size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        const Vector2 a = rest[ip], b = rest[i], c = rest[in];
        // A corner is an ear when it turns left and no other remaining point lies in its triangle,
        // so cutting it leaves the rest of the outline intact.
        bool ear = Cross(a, b, c) > 0.0f;
        for (std::size_t k = 0; ear && k < n; ++k) {
            if (k == ip || k == i || k == in) continue;
            if (InTriangle(rest[k], a, b, c)) ear = false;
        }
        // After n misses in a row each remaining corner has been tried since the last cut.
        if (ear || misses >= n) {
            // A self-crossing outline may have no ear left: cut anyway so the loop ends.
            misses = 0;
            std::vector<Vector2> tri{a, b, c};
            if (Acceptable(tri, minEdge, minArea)) pieces.push_back(std::move(tri));
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
            // After the erase, `i` already names the following point; the modulo wraps it to 0 if
            // the last one was removed.
            i = i % rest.size();
        } else {
            i = (i + 1) % n;
            ++misses;
        }
    }
    if (rest.size() == 3 && Acceptable(rest, minEdge, minArea)) pieces.push_back(rest);
    return pieces;
}

}  // namespace Engine
