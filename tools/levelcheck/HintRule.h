#pragma once
#include <string>
#include <vector>

namespace Engine {
class GameObject;
}
class LevelManager;

/// A paid hint shows something. A player who watches a video for a hint
/// must see a clue, so each mode's hint needs what it works on:
/// - Draw: at least two point markers, each on its own spot, so the points pulse in stroke order;
/// - Delete: a shown accepted piece with a hint marker (a `HintObject` with its animator and a
///   picture) placed over that piece, so the hand rubs over an answer's cover, and hidden by
///   the win (in `listObjectRemove`), so no hand is left on the win screen;
/// - Search: a first listed item with a picture (the one that blinks);
/// - Xray: a first `listObjectRemove_Xray` entry with a picture, on screen, over the X-ray item;
/// - Drag: the item and its target (the hand moves from one to the other), which the drag
///   checks already require.
class HintRule {
public:
    static void Check(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems);
};
