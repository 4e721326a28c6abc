#include "services/ServicesTypes.h"

#include "engine/data/TypeRegistry.h"
#include "services/demo/PopupManager.h"

namespace ZendrikSDK {

void RegisterServicesTypes() {
    Engine::TypeRegistry::Register<Demo::PopupManager>("PopupManager")
        .Field("popup", &Demo::PopupManager::popup)
        .Method("ShowPopUp", &Demo::PopupManager::ShowPopUp)
        .Method("ClosePopUp", &Demo::PopupManager::ClosePopUp);
}

}  // namespace ZendrikSDK
