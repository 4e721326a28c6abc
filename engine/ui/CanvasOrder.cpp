/*
 * Flattens the World's canvases into one back-to-front list of objects and answers pointer
 * questions from that same list, so drawing and hit testing agree on what is on top. The list is
 * rebuilt on each call and holds raw pointers, so it should not be kept while objects may be
 * destroyed.
 */
#include "engine/ui/CanvasOrder.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIRect.h"

namespace Engine {
namespace {

// An inactive or destroyed object ends the walk for its whole subtree.
void Walk(GameObject* go, std::vector<GameObject*>& out) {
    if (!go->ActiveInHierarchy() || go->IsDestroyed()) return;
    out.push_back(go);
    for (Transform* child : go->transform->Children()) Walk(child->gameObject, out);
}

// One enabled component is enough. A control's interactable flag is not asked, so a
// disabled-looking control still takes the hit and shields what lies below.
bool TakesPointer(const GameObject& go) {
    for (const auto& c : go.Components()) {
        if (c->IsDestroyed() || !c->IsEnabled()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
        if (dynamic_cast<const Selectable*>(c.get())) return true;
    }
    return false;
}

}  // namespace

std::vector<GameObject*> CanvasOrder::Collect(World& world) {
    std::vector<Canvas*> roots;
    for (Canvas* c : world.FindObjectsOfType<Canvas>()) {
        if (!c->IsEnabled()) continue;
        bool nested = false;
        // A canvas under another one is reached by walking the outer canvas; listing it as a root
        // too would draw it twice. Its own sortingOrder therefore has no effect.
        for (const Transform* t = c->transform->Parent(); t && !nested; t = t->Parent())
            nested = t->gameObject->GetComponent<Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    // The stable sort keeps canvases of equal sortingOrder in the order the World returned them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<GameObject*> out;
    for (Canvas* c : roots) Walk(c->gameObject, out);
    return out;
}

std::vector<Dropdown*> CanvasOrder::OpenDropdowns(World& world) {
    std::vector<Dropdown*> open;
    for (GameObject* go : Collect(world))
        if (auto* d = go->GetComponent<Dropdown>(); d && d->IsEnabled() && d->IsExpanded()) open.push_back(d);
    return open;
}

GameObject* CanvasOrder::HitTest(World& world, Vector2 screen) {
    const std::vector<GameObject*> order = Collect(world);
    // Option rows lie outside the dropdown's own rectangle and over other objects, so they need
    // this pass of their own before the ordinary test.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto* d = (*it)->GetComponent<Dropdown>();
            d && d->IsEnabled() && d->IsExpanded() && d->OptionAt(screen) >= 0)
            return *it;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const UIRect* r = (*it)->GetComponent<UIRect>();
        if (r && TakesPointer(**it) && r->ContainsScreenPoint(screen)) return *it;
    }
    return nullptr;
}

}  // namespace Engine
