/*
 * Detects when colliders begin to overlap and answers point queries. A collider joins as an Entry
 * and gets its shapes at a sync. A physics step syncs the entries, detects pairs through the tree,
 * and then dispatches the new ones as OnTriggerEnter2D calls; that order matters, because
 * detection reads the `live` pointers and transforms the sync has set. Point queries sync without
 * detecting, so trigger entries still wait for the next step.
 */
#include "engine/physics/PhysicsModule.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/core/GameObject.h"
#include "engine/core/SafeCall.h"
#include "engine/core/Transform.h"
#include "engine/core/WeakRef.h"
#include "engine/core/World.h"
#include "engine/data/TypeInfo.h"
#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/ConvexDecomposition.h"

// Design: the physics only detects (every body follows its node, gravity is
// zero, nothing is pushed), so there is no b2World. Each collider owns Box2D
// shapes placed in one b2DynamicTree (the broad phase); overlaps are tested
// with b2TestOverlap and tracked per collider pair here. That avoids the
// world's contact rules (sensors only fire with an awake dynamic body) and
// lets a polyline's fixtures be re-created without re-reporting its overlaps.

namespace Engine {
namespace {

/// Below Box2D's welding distance (0.005) shapes assert; keep a margin.
constexpr float MIN_SEGMENT_LENGTH = 0.01f;
// Polygon points are scaled before they are split, so these limits apply to lengths in the world,
// not in the node's local units.
constexpr float MIN_POLYGON_EDGE = 0.01f;
constexpr float MIN_POLYGON_AREA = 1e-5f;
/// Radius of the probe a point query tests polylines with (TestPoint is
/// always false for edges).
constexpr float POINT_PROBE_RADIUS = 0.001f;

struct Entry;

/// One backend shape of a collider, with its broad-phase proxy.
struct Piece {
    // The shape is stored by value, but the tree keeps the Piece's address as user data, so a
    // Piece must stay where it was allocated until its proxy is destroyed.
    std::variant<b2CircleShape, b2PolygonShape, b2EdgeShape> shape;
    // The exact box. The tree stores an enlarged one, so its hits are checked against this again.
    b2AABB aabb{};
    int32 proxy = b2_nullNode;
    Entry* owner = nullptr;

    const b2Shape* Shape() const {
        return std::visit([](const auto& s) -> const b2Shape* { return &s; }, shape);
    }
    bool IsEdge() const { return std::holds_alternative<b2EdgeShape>(shape); }
};

/// A collider that has joined the physics.
struct Entry {
    // Turns null once the collider is gone, so an entry may outlive its collider until it is
    // removed.
    WeakRef<Collider2D> ref;
    // A raw pointer, good only until game code can run again; Sync renews or clears it.
    Collider2D* live = nullptr;  // set by the latest sync when it takes part
    std::uint64_t id = 0;
    std::uint64_t objectId = 0;
    // Given anew each time a collider joins, so disabling and enabling one moves it to the end of
    // the dispatch order.
    std::uint64_t joinOrder = 0;
    // False forces the next sync to build the shapes afresh, even if the outline is unchanged.
    bool built = false;
    bool placed = false;
    bool warned = false;
    ColliderShape source;  // what the backend shapes were built from
    // Baked into the shapes' points, since b2Transform holds just position and rotation. A changed
    // scale therefore means new shapes, while a move does not.
    Vector2 scale;
    Vector2 position;
    float z = 0.0f;
    float angle = 0.0f;
    b2Transform xf;
    std::vector<b2Vec2> kept;  // polyline: body-frame points joined by segments
    /// Polyline: first piece appended since the last detection (NONE: none,
    /// or the shape was rebuilt, which never counts as the tip moving).
    std::size_t appendedFrom = NONE;
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::unique_ptr<Piece>> pieces;
};

// An unordered pair of collider ids. Build it with KeyOf, which puts the smaller first, so that 7
// with 3 and 3 with 7 give the same key.
struct PairKey {
    std::uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};

struct PairHash {
    // Treats `a` and `b` differently, so it relies on the sorted order that KeyOf gives.
    std::size_t operator()(const PairKey& k) const {
        return static_cast<std::size_t>(k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x7F4A7C15ull + (k.a << 6)));
    }
};

PairKey KeyOf(std::uint64_t x, std::uint64_t y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }

bool Finite(float v) { return std::isfinite(v); }

std::string Describe(const Collider2D& c) {
    const std::string type = c.GetTypeInfo() ? c.GetTypeInfo()->name : std::string("Collider2D");
    return type + " on \"" + (c.gameObject ? c.gameObject->Path() : std::string("?")) + "\"";
}

// Pointers are tested before they are used, and a collider must be active and enabled as well as
// alive.
bool Takes(const Collider2D* c) {
    return c && !c->IsDestroyed() && c->gameObject && !c->gameObject->IsDestroyed() && c->IsActiveAndEnabled();
}

bool InMask(int layer, std::uint32_t mask) {
    // Shifting a 32-bit value by a negative amount or by more than 31 is undefined, so a layer
    // outside 0..31 matches just the full mask.
    if (layer < 0 || layer > 31) return mask == 0xFFFFFFFFu;
    return (mask >> layer) & 1u;
}

}  // namespace

struct PhysicsModule::Impl {
    struct Event {
        // Weak because a callback for one event may destroy the colliders of a later one.
        WeakRef<Collider2D> first, second;
        std::uint64_t firstJoin = 0, secondJoin = 0;
    };

    void AddEvent(Entry* x, Entry* y) {
        // Join numbers are unique, so this order does not depend on which collider ran the query.
        Entry* first = x->joinOrder < y->joinOrder ? x : y;
        Entry* second = first == x ? y : x;
        events.push_back({first->live, second->live, first->joinOrder, second->joinOrder});
    }

    b2DynamicTree tree;
    // Entries are held by pointer so that growing the vector does not move them; `byId` and each
    // Piece's owner point straight at them.
    std::vector<std::unique_ptr<Entry>> entries;  // join order
    std::unordered_map<std::uint64_t, Entry*> byId;
    // `previous` holds the pairs that overlapped at the last detection, `current` those of the one
    // in progress. A pair in `current` alone has just begun.
    std::unordered_set<PairKey, PairHash> previous, current;
    std::vector<Event> events;
    // Sync writes each collider's outline here for comparison, reusing the storage instead of
    // allocating every time.
    ColliderShape scratch;
    std::uint64_t nextJoin = 0;
    bool scanned = false;

    Entry* Find(std::uint64_t id) const {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }

    void Join(Collider2D& c) {
        // Joining twice keeps the first entry and its join order.
        if (byId.count(c.GetInstanceID())) return;
        auto e = std::make_unique<Entry>();
        e->ref = &c;
        e->id = c.GetInstanceID();
        e->objectId = c.gameObject ? c.gameObject->GetInstanceID() : 0;
        e->joinOrder = nextJoin++;
        byId[e->id] = e.get();
        entries.push_back(std::move(e));
    }

    // The proxies go before the entry, while its pieces still exist. Forgetting its pairs lets the
    // collider report them again if it comes back still overlapping. The entry itself is erased
    // last, since that frees `e`.
    void Leave(std::uint64_t id) {
        Entry* e = Find(id);
        if (!e) return;
        ClearPieces(*e);
        std::erase_if(previous, [id](const PairKey& k) { return k.a == id || k.b == id; });
        byId.erase(id);
        std::erase_if(entries, [e](const std::unique_ptr<Entry>& p) { return p.get() == e; });
    }

    /// Colliders enabled before the module was added have not joined yet.
    void EnsureScanned(World* world) {
        // Without a World the flag stays false, so a later call can still scan. After the scan,
        // colliders arrive through Register.
        if (scanned || !world) return;
        scanned = true;
        for (GameObject* go : world->Objects()) {
            if (!go || go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
            for (Collider2D* c : go->GetComponents<Collider2D>())
                if (c->IsActiveAndEnabled()) Join(*c);
        }
    }

    // ------------------------------------------------------------ shapes

    void ClearPieces(Entry& e) {
        // Proxies are destroyed before the pieces are freed, or the tree would hand dangling
        // pointers to later queries.
        for (auto& p : e.pieces) tree.DestroyProxy(p->proxy);
        e.pieces.clear();
        e.kept.clear();
        e.appendedFrom = Entry::NONE;
    }

    void AddPiece(Entry& e, std::unique_ptr<Piece> piece) {
        piece->owner = &e;
        // Uses the entry's transform, so Sync must set `xf` before any shape is added.
        piece->Shape()->ComputeAABB(&piece->aabb, e.xf, 0);
        piece->proxy = tree.CreateProxy(piece->aabb, piece.get());
        e.pieces.push_back(std::move(piece));
    }

    // Shapes are kept in the body frame, so a move or turn needs new boxes but no new shapes.
    void MovePieces(Entry& e) {
        for (auto& p : e.pieces) {
            p->Shape()->ComputeAABB(&p->aabb, e.xf, 0);
            // Zero displacement tells the tree not to stretch its box in a direction of travel.
            tree.MoveProxy(p->proxy, p->aabb, b2Vec2_zero);
        }
    }

    void Warn(Entry& e, const std::string& what) {
        // Warns once per entry, so a bad shape does not fill the log at each sync. The text needs
        // `live`, so callers warn before clearing it.
        if (e.warned || !e.live) return;
        e.warned = true;
        Debug::LogWarning(Describe(*e.live) + " " + what);
    }

    /// Appends segments for points[from..] (local units), skipping any that
    /// would be shorter than MIN_SEGMENT_LENGTH.
    void ExtendPolyline(Entry& e, const std::vector<Vector2>& points, std::size_t from, Vector2 scale) {
        constexpr float minSq = MIN_SEGMENT_LENGTH * MIN_SEGMENT_LENGTH;
        for (std::size_t i = from; i < points.size(); ++i) {
            const b2Vec2 q(points[i].x * scale.x, points[i].y * scale.y);
            if (!Finite(q.x) || !Finite(q.y)) continue;
            // The first usable point makes no segment; it is the start of the next one.
            if (e.kept.empty()) {
                e.kept.push_back(q);
                continue;
            }
            const b2Vec2 last = e.kept.back();
            // The distance is taken from the last kept point, so short steps add up: with x at 0,
            // 0.006 and 0.012, the middle point is skipped and one segment of 0.012 is made.
            if (b2DistanceSquared(last, q) < minSq) continue;
            auto piece = std::make_unique<Piece>();
            b2EdgeShape edge;
            edge.SetTwoSided(last, q);
            piece->shape = edge;
            AddPiece(e, std::move(piece));
            e.kept.push_back(q);
        }
    }

    void Rebuild(Entry& e, const ColliderShape& shape, Vector2 scale) {
        ClearPieces(e);
        switch (shape.kind) {
            case ColliderShape::Kind::None: break;
            case ColliderShape::Kind::Circle: {
                const float r = shape.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
                const b2Vec2 centre(shape.center.x * scale.x, shape.center.y * scale.y);
                // Written as a negation so that a NaN radius is caught along with zero and
                // negative ones.
                if (!(r > 0.0f) || !Finite(r) || !Finite(centre.x) || !Finite(centre.y)) {
                    Warn(e, "has no radius; it detects nothing");
                    break;
                }
                b2CircleShape circle;
                circle.m_p = centre;
                circle.m_radius = r;
                auto piece = std::make_unique<Piece>();
                piece->shape = circle;
                AddPiece(e, std::move(piece));
                break;
            }
            case ColliderShape::Kind::Polygon: {
                std::vector<Vector2> scaled(shape.points.size());
                for (std::size_t i = 0; i < scaled.size(); ++i)
                    scaled[i] = {shape.points[i].x * scale.x, shape.points[i].y * scale.y};
                // One outline may become several pieces. They share an owner and overlaps are
                // tracked per pair of colliders, so the split does not multiply events.
                const auto convex =
                    ConvexDecomposition::Decompose(scaled, b2_maxPolygonVertices, MIN_POLYGON_EDGE, MIN_POLYGON_AREA);
                if (convex.empty()) {
                    Warn(e, "has no area; it detects nothing");
                    break;
                }
                for (const auto& outline : convex) {
                    b2Vec2 v[b2_maxPolygonVertices];
                    // Decompose keeps each outline within b2_maxPolygonVertices, so the fixed
                    // array cannot overflow.
                    for (std::size_t i = 0; i < outline.size(); ++i) v[i] = {outline[i].x, outline[i].y};
                    b2PolygonShape polygon;
                    polygon.Set(v, static_cast<int32>(outline.size()));
                    auto piece = std::make_unique<Piece>();
                    piece->shape = polygon;
                    AddPiece(e, std::move(piece));
                }
                break;
            }
            case ColliderShape::Kind::Polyline: ExtendPolyline(e, shape.points, 0, scale); break;
        }
    }

    // ------------------------------------------------------------ sync

    /// Brings one collider up to date; false when it does not take part now.
    bool Sync(Entry& e) {
        Collider2D* c = e.ref.Get();
        // A collider that does not take part keeps its entry and join order but leaves the tree.
        // Its pairs then drop out at the next detection, and count as new when it returns.
        if (!Takes(c)) {
            e.live = nullptr;
            ClearPieces(e);
            e.built = false;
            return false;
        }
        e.live = c;
        const Transform* t = c->transform;
        const Vector3 p = t->Position();
        const float angle = t->Rotation() * Mathf::DEG2RAD;
        const Vector3 s = t->LossyScale();
        // Checked before anything is stored, so a NaN reaches neither the tree nor the sort by z.
        // Clearing `placed` makes the next good sync set the transform again.
        if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z) || !Finite(angle) || !Finite(s.x) || !Finite(s.y)) {
            Warn(e, "has a non-finite position, rotation or scale; it detects nothing until that changes");
            e.live = nullptr;
            ClearPieces(e);
            e.built = false;
            e.placed = false;
            return false;
        }
        // Depth plays no part in overlaps; it orders the hits of a point query. A change in z
        // alone is therefore not a move.
        e.z = p.z;
        const bool moved = !e.placed || p.x != e.position.x || p.y != e.position.y || angle != e.angle;
        if (moved) {
            e.position = {p.x, p.y};
            e.angle = angle;
            e.xf.Set(b2Vec2(p.x, p.y), angle);
            e.placed = true;
        }
        const Vector2 scale{s.x, s.y};
        c->GetShape(scratch);
        const bool sameScale = e.built && scale == e.scale;
        // The comparison is exact and covers kind, centre, radius and points. An unchanged
        // collider at rest costs no tree work.
        if (sameScale && scratch == e.source) {
            if (moved) MovePieces(e);
            return true;
        }
        // Growth means the old points are an exact prefix of the new: A, B to A, B, C adds one
        // segment, while A, X, C rebuilds the line. An equal count cannot get here, unless centre
        // or radius differ.
        const bool grew = sameScale && scratch.kind == ColliderShape::Kind::Polyline &&
                          e.source.kind == ColliderShape::Kind::Polyline &&
                          scratch.points.size() >= e.source.points.size() &&
                          std::equal(e.source.points.begin(), e.source.points.end(), scratch.points.begin());
        if (grew) {
            if (moved) MovePieces(e);
            // Set only when empty, so that several syncs between two detections keep the earliest
            // new piece: growing from 3 to 4 and then to 6 pieces leaves it at 3.
            if (e.appendedFrom == Entry::NONE) e.appendedFrom = e.pieces.size();
            // Starts after the points already handled; the new segments connect to the last kept
            // point.
            ExtendPolyline(e, scratch.points, e.source.points.size(), scale);
        } else {
            Rebuild(e, scratch, scale);
        }
        // Stores the new outline without copying and leaves the old buffer in `scratch` for the
        // next collider.
        std::swap(e.source, scratch);
        e.scale = scale;
        e.built = true;
        return true;
    }

    void SyncAll() {
        for (auto& e : entries) Sync(*e);
    }

    // ------------------------------------------------------------ detection

    struct OverlapQuery {
        Impl* impl;
        Entry* self;
        const Piece* piece;
        // Called by the tree for each box hit. Returning true makes it go on; false would end the
        // query early and lose overlaps.
        bool QueryCallback(int32 proxyId) {
            const auto* other = static_cast<const Piece*>(impl->tree.GetUserData(proxyId));
            Entry* o = other->owner;
            // Pieces of the same collider, or of two colliders on one object, do not count as
            // overlapping.
            if (o == self || !o->live || o->live->gameObject == self->live->gameObject) return true;
            const PairKey key = KeyOf(self->id, o->id);
            // Another piece, or the other trigger's own query, may have found this pair already;
            // this also keeps it to one event.
            if (impl->current.count(key)) return true;
            // The tree's boxes are enlarged, so this cheap test drops near misses before the
            // costlier shape test.
            if (!b2TestOverlap(piece->aabb, other->aabb)) return true;
            if (!b2TestOverlap(piece->Shape(), 0, other->Shape(), 0, self->xf, o->xf)) return true;
            impl->current.insert(key);
            // A pair that also overlapped last time is carried over silently; an event marks the
            // beginning.
            if (!impl->previous.count(key)) impl->AddEvent(self, o);
            return true;
        }
    };

    static bool Overlaps(const Entry& a, const Piece& piece, const Entry& b) {
        for (const auto& q : b.pieces)
            if (b2TestOverlap(piece.aabb, q->aabb) && b2TestOverlap(piece.Shape(), 0, q->Shape(), 0, a.xf, b.xf))
                return true;
        return false;
    }

    /// A polyline that only grew: a new segment that overlaps a collider the
    /// segment before it does not overlap is the tip coming back in, and
    /// reports the pair again although the older part still overlaps it.
    struct ReentryQuery {
        Impl* impl;
        Entry* line;
        std::size_t index;
        std::vector<PairKey>* reported;
        bool QueryCallback(int32 proxyId) {
            const auto* other = static_cast<const Piece*>(impl->tree.GetUserData(proxyId));
            Entry* o = other->owner;
            if (o == line || !o->live || o->live->gameObject == line->live->gameObject) return true;
            // The first pass records just pairs with a trigger, and this applies the same rule
            // before the set lookups.
            if (!line->live->isTrigger && !o->live->isTrigger) return true;
            const PairKey key = KeyOf(line->id, o->id);
            if (!impl->previous.count(key) || !impl->current.count(key)) return true;  // plain begin, or none
            // Several new segments may cross the same collider, but a pair is reported again at
            // most once per detection.
            if (std::find(reported->begin(), reported->end(), key) != reported->end()) return true;
            const Piece& piece = *line->pieces[index];
            if (!b2TestOverlap(piece.aabb, other->aabb) ||
                !b2TestOverlap(piece.Shape(), 0, other->Shape(), 0, line->xf, o->xf))
                return true;
            // If segment 6 overlaps the collider and segment 5 does not, the tip has come back in
            // and the pair is reported. If 5 overlaps it too, the tip never left.
            if (index > 0 && Overlaps(*line, *line->pieces[index - 1], *o)) return true;  // still inside
            reported->push_back(key);
            impl->AddEvent(line, o);
            return true;
        }
    };

    void Detect() {
        current.clear();
        events.clear();
        for (auto& e : entries) {
            // Only triggers search, and they find solid colliders as the other side. Two solid
            // ones therefore never form a pair.
            if (!e->live || !e->live->isTrigger) continue;
            for (const auto& piece : e->pieces) {
                OverlapQuery query{this, e.get(), piece.get()};
                tree.Query(&query, piece->aabb);
            }
        }
        // The second pass waits until the first is complete, because it reads `current` to tell a
        // re-entry from a plain beginning.
        std::vector<PairKey> reported;
        for (auto& e : entries) {
            if (e->live && e->appendedFrom != Entry::NONE)
                for (std::size_t i = e->appendedFrom; i < e->pieces.size(); ++i) {
                    ReentryQuery query{this, e.get(), i, &reported};
                    tree.Query(&query, e->pieces[i]->aabb);
                }
            // Reset even for entries that were skipped, so that old growth is not taken for new at
            // the next detection.
            e->appendedFrom = Entry::NONE;
        }
        // This step's pairs become the reference for the next; the old set is emptied when
        // detection starts again.
        std::swap(previous, current);
        // The broad phase visits in no useful order; dispatch in join order.
        std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
            // Events with join numbers (2, 5), (0, 9) and (0, 3) go out as (0, 3), (0, 9), (2, 5).
            return x.firstJoin != y.firstJoin ? x.firstJoin < y.firstJoin : x.secondJoin < y.secondJoin;
        });
    }

    static void Deliver(GameObject* receiverObject, const WeakRef<Collider2D>& other) {
        // The component list is copied as weak references, because a callback may add or destroy
        // components while it is being walked.
        std::vector<WeakRef<Component>> receivers;
        receivers.reserve(receiverObject->Components().size());
        for (const auto& comp : receiverObject->Components()) receivers.emplace_back(comp.get());
        for (const auto& ref : receivers) {
            Component* r = ref.Get();
            if (!r || r->IsDestroyed() || !r->gameObject || r->gameObject->IsDestroyed()) continue;
            Collider2D* o = other.Get();
            // Once the other collider is gone there is nothing left to pass, so the remaining
            // receivers are skipped too; a dead receiver above skips just itself.
            if (!o || o->IsDestroyed() || !o->gameObject || o->gameObject->IsDestroyed()) return;
            SafeCall("OnTriggerEnter2D", [r, o] { r->OnTriggerEnter2D(o); });
        }
    }

    void Dispatch() {
        const std::vector<Event> due = std::move(events);  // a callback may step queries again
        // A moved-from vector has no specified content, so it is cleared explicitly.
        events.clear();
        for (const Event& ev : due) {
            Collider2D* a = ev.first.Get();
            Collider2D* b = ev.second.Get();
            // Checked again for each event, since callbacks of an earlier one may have disabled or
            // destroyed either collider.
            if (!Takes(a) || !Takes(b)) continue;
            Deliver(a->gameObject, ev.second);
            // The first side's callbacks may have destroyed either collider.
            b = ev.second.Get();
            // Looser than the check above: a collider that the first side merely disabled still
            // gets its half of the event.
            if (b && ev.first.Get() && b->gameObject && !b->gameObject->IsDestroyed()) Deliver(b->gameObject, ev.first);
        }
    }

    // ------------------------------------------------------------ point queries

    static bool Contains(const Entry& e, const Piece& piece, b2Vec2 point) {
        if (!piece.IsEdge()) return piece.Shape()->TestPoint(e.xf, point);
        // The probe is centred on its own origin and placed by `at`. Its radius adds to the edge's
        // skin in the overlap test.
        b2CircleShape probe;
        probe.m_radius = POINT_PROBE_RADIUS;
        b2Transform at;
        at.Set(point, 0.0f);
        return b2TestOverlap(piece.Shape(), 0, &probe, 0, e.xf, at);
    }

    struct PointQuery {
        const Impl* impl;
        b2Vec2 point;
        std::uint32_t mask;
        std::vector<const Entry*> found;
        bool QueryCallback(int32 proxyId) {
            const auto* piece = static_cast<const Piece*>(impl->tree.GetUserData(proxyId));
            const Entry* e = piece->owner;
            if (!e->live || !InMask(e->live->gameObject->layer, mask)) return true;
            // A collider made of several pieces is listed once, even when the point lies on a seam
            // between two of them.
            if (std::find(found.begin(), found.end(), e) != found.end()) return true;
            if (Contains(*e, *piece, point)) found.push_back(e);
            return true;
        }
    };
};

// ---------------------------------------------------------------- module

PhysicsModule::PhysicsModule() : impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the full Impl type to destroy it.
PhysicsModule::~PhysicsModule() = default;

PhysicsModule* PhysicsModule::Current() {
    World* world = World::CurrentOrNull();
    return world ? world->GetModule<PhysicsModule>() : nullptr;
}

void PhysicsModule::OnPhysics(World& world, float dt) {
    if (dt <= 0.0f) return;  // paused: no step, no trigger entries
    impl->EnsureScanned(&world);
    impl->SyncAll();
    impl->Detect();
    impl->Dispatch();
}

void PhysicsModule::OnComponentDestroyed(Component& component) {
    // Other component types fail the cast and are ignored. A collider that has already left is
    // ignored by Leave.
    if (auto* collider = dynamic_cast<Collider2D*>(&component)) Unregister(*collider);
}

void PhysicsModule::OnSceneLoaded(World&, const std::string&) {
    // Colliders of the old scene left as they were destroyed; drop anything stale.
    std::vector<std::uint64_t> stale;
    for (const auto& e : impl->entries)
        if (!e->ref.Get()) stale.push_back(e->id);
    // The ids are collected first because Leave erases from `entries`, which would invalidate the
    // loop above.
    for (std::uint64_t id : stale) impl->Leave(id);
}

// Updates shapes without detecting, so calling it between steps raises no trigger entries.
void PhysicsModule::SyncTransforms() {
    impl->EnsureScanned(World::CurrentOrNull());
    impl->SyncAll();
}

std::vector<Collider2D*> PhysicsModule::OverlapPointAll(Vector2 worldPoint, std::uint32_t layerMask) {
    std::vector<Collider2D*> out;
    if (!Finite(worldPoint.x) || !Finite(worldPoint.y)) return out;
    SyncTransforms();
    Impl::PointQuery query{impl.get(), b2Vec2(worldPoint.x, worldPoint.y), layerMask, {}};
    b2AABB box;
    // A small box rather than a bare point, to match the reach of the probe used on polylines.
    box.lowerBound = b2Vec2(worldPoint.x - POINT_PROBE_RADIUS, worldPoint.y - POINT_PROBE_RADIUS);
    box.upperBound = b2Vec2(worldPoint.x + POINT_PROBE_RADIUS, worldPoint.y + POINT_PROBE_RADIUS);
    impl->tree.Query(&query, box);
    std::sort(query.found.begin(), query.found.end(), [](const Entry* a, const Entry* b) {
        // Front first: z 0 comes before z 5, and on equal z the higher object id wins, then the
        // higher collider id. Ids are unique and z is finite, so the order is strict.
        if (a->z != b->z) return a->z < b->z;
        if (a->objectId != b->objectId) return a->objectId > b->objectId;
        return a->id > b->id;
    });
    out.reserve(query.found.size());
    // `live` cannot be null here, since the query skips entries without it.
    for (const Entry* e : query.found) out.push_back(e->live);
    return out;
}

bool PhysicsModule::ColliderContains(const Collider2D& collider, Vector2 worldPoint) {
    Entry* e = impl->Find(collider.GetInstanceID());
    // Syncs this one collider rather than the whole World. One that has not joined, or takes no
    // part now, contains nothing.
    if (!e || !impl->Sync(*e)) return false;
    const b2Vec2 p(worldPoint.x, worldPoint.y);
    for (const auto& piece : e->pieces)
        if (Impl::Contains(*e, *piece, p)) return true;
    return false;
}

// Counts backend pieces as of the last sync, so a concave polygon may give several and a collider
// with no shape gives 0.
int PhysicsModule::ShapeCount(const Collider2D& collider) const {
    const Entry* e = impl->Find(collider.GetInstanceID());
    return e ? static_cast<int>(e->pieces.size()) : 0;
}

void PhysicsModule::Register(Collider2D& collider) { impl->Join(collider); }

void PhysicsModule::Unregister(const Collider2D& collider) { impl->Leave(collider.GetInstanceID()); }

}  // namespace Engine
