/*
 * Anchors the parameter classes' virtual destructors, and so their vtables, here.
 */
#include "Listernak/DeviceAccess/TransportParameter.h"

namespace Scanner {

TransportParameter::~TransportParameter() = default;
IPTransportParameter::~IPTransportParameter() = default;

}  // namespace Scanner
