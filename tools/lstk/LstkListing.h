// The listing `abook dump` prints, of the interface library's record set.
#pragma once

#include <string>

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace lstk_tool {

std::string ListingOf(const LSTKDATA& data);

}  // namespace lstk_tool
