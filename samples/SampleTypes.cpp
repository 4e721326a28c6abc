/*
 * Registers both sample components, one from each sample namespace, in a single call.
 */
#include "samples/SampleTypes.h"

#include "samples/MainController.h"
#include "samples/PopupManager.h"

namespace ZendrikSDK::Samples {

void RegisterSampleTypes() {
    MainController::RegisterType();
    Demo::PopupManager::RegisterType();
}

}  // namespace ZendrikSDK::Samples
