// The two libraries the module links weakly, found by their installed paths, and the module's
// core that is loaded after them.
#pragma once

#include "Vantriel/ImageCapture/MRVVirtualScanner/MRVVirtualScannerCore.h"

// Opens both libraries and then the core; a missing library is logged as fatal and gives null.
const MRVVirtualScannerCoreFunctions* loadVirtualScannerCore();
