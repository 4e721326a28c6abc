#include "samples/SampleTypes.h"

#include "samples/MainController.h"

namespace ZendrikSDK::Samples {

void RegisterSampleTypes() {
    MainController::RegisterType();
}

}  // namespace ZendrikSDK::Samples
