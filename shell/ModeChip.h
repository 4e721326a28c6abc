#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Engine {
class Image;
class Sprite;
class Text;
}  // namespace Engine

/// Names the level's own mode on a mode panel that two modes share: drag
/// and X-ray levels show the same panel, which reads "DRAG" with a hand on
/// a drag level and "X-RAY" with the X-ray glass on an X-ray level.
class ModeChip : public Engine::Component {
public:
    static void RegisterType();

    Engine::Image* icon = nullptr;
    Engine::Text* label = nullptr;
    std::shared_ptr<Engine::Sprite> dragIcon;
    std::shared_ptr<Engine::Sprite> xrayIcon;
    std::string dragText = "DRAG";
    std::string xrayText = "X-RAY";

    void OnEnable() override;
    void Update() override;

private:
    void Show();
};
