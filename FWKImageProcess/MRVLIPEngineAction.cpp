#include "FWKImageProcess/MRVLIPEngineAction.h"

kel::KEL_Engine* MRVLIPEngineAction::registerEngine_Manager(kel::KEL_Engine*, kel::KEL_Manager*) {
    return nullptr;
}
