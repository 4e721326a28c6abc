/*
 * Records each deep link it receives and opens LINK_SCENE for two known targets. The surviving
 * instance listens for links that arrive while the app runs and also takes the one that opened it,
 * both through onDeepLinkActivated. Instance and the last link are static, so they can be read
 * without holding the object.
 */
#include "services/startup/DeeplinkTest.h"

#include "engine/app/Application.h"
#include "engine/core/WeakRef.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace ZendrikSDK {

void DeeplinkTest::Awake() {
    if (Instance != nullptr && Instance != this) {
        if (Engine::World* world = Engine::World::CurrentOrNull()) world->Destroy(gameObject);
        return;
    }
    Instance = this;
    Engine::WeakRef<DeeplinkTest> self(this);
    // The weak reference turns a call that comes after the component is gone into a no-op.
    listenerId = Engine::Application::AddDeepLinkListener([self](const std::string& url) {
        if (DeeplinkTest* me = self.Get()) me->onDeepLinkActivated(url);
    });
    const std::string opened = Engine::Application::AbsoluteURL();
    if (!opened.empty()) {
        onDeepLinkActivated(opened);
    } else {
        deeplinkURL = NO_LINK;
    }
    if (Engine::World* world = Engine::World::CurrentOrNull()) world->DontDestroyOnLoad(gameObject);
}

void DeeplinkTest::OnDestroy() {
    // A copy turned away in Awake registered no listener, so its end must not clear Instance or
    // remove anything.
    if (Instance != this) return;
    Instance = nullptr;
    Engine::Application::RemoveDeepLinkListener(listenerId);
}

std::string DeeplinkTest::LinkTarget(const std::string& url) {
    // For "x?scene1?y", first is 1 and next is 8, so six characters from index 2 give "scene1".
    // For "x?scene1&y" the result is "scene1&y", which matches no target.
    const std::size_t first = url.find('?');
    if (first == std::string::npos) return "";
    const std::size_t next = url.find('?', first + 1);
    return url.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

void DeeplinkTest::onDeepLinkActivated(const std::string& url) {
    // Stored before the target test, so links with other targets are recorded too.
    deeplinkURL = url;
    Engine::Debug::Log("deeplink " + url);
    const std::string target = LinkTarget(url);
    if (target == "scene1" || target == "scene2") {
        if (Engine::World* world = Engine::World::CurrentOrNull()) world->LoadScene(LINK_SCENE);
    }
}

void DeeplinkTest::RegisterType() { Engine::TypeRegistry::Register<DeeplinkTest>("DeeplinkTest"); }

}  // namespace ZendrikSDK
