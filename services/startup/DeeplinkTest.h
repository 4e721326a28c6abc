#pragma once
#include <string>

#include "engine/core/Component.h"

namespace ZendrikSDK {

/// Routes links of the test form "...?scene1" / "...?scene2" (the part
/// between the first "?" and the next one) to the scene "MainPlay". The
/// first one lives across scene loads; later copies remove themselves.
class DeeplinkTest : public Engine::Component {
public:
    static void RegisterType();

    static constexpr const char* NO_LINK = "[none]";
    static constexpr const char* LINK_SCENE = "MainPlay";

    static inline DeeplinkTest* Instance = nullptr;
    /// The last link received; NO_LINK when the app was not opened by one.
    static inline std::string deeplinkURL;

    void Awake() override;
    void OnDestroy() override;

    /// The text between the first "?" and the next "?" (or the end); empty
    /// when there is no "?".
    static std::string LinkTarget(const std::string& url);

private:
    void onDeepLinkActivated(const std::string& url);

    int listenerId = 0;
};

}  // namespace ZendrikSDK
