// The module's core as the callbacks reach it: one table of C entry points into the shared
// object that holds the virtual scanner and links the image-processing and communication
// libraries. The callbacks load it only after both libraries were found.
#pragma once

#include <cstdint>
#include <string>

#include "platform/icahost/ICAHost.h"
#include "platform/plist/PlistValue.h"

using MRVScannerHandle = void*;

struct MRVVirtualScannerCoreFunctions {
    MRVScannerHandle (*createUSB)(std::uint32_t locationID, const std::string* modelName);
    MRVScannerHandle (*createNetwork)(const platform::PlistValue* params,
                                      const std::string* modelName);
    MRVScannerHandle (*createFireWire)(std::uint64_t guid, const char* ioRegPath);
    void (*destroy)(MRVScannerHandle scanner);
    void (*name)(MRVScannerHandle scanner, std::string* out);
    void (*setDisplayName)(MRVScannerHandle scanner, const std::string* name);
    void (*setDeviceObjectInfo)(MRVScannerHandle scanner, ScannerObjectInfo* info);
    void (*acquireButtonPress)(MRVScannerHandle scanner);
    std::uint32_t (*numberOfScannedImages)(MRVScannerHandle scanner);
    std::uint32_t (*lastButtonPressed)(MRVScannerHandle scanner);
    void (*addPropertiesToDictionary)(MRVScannerHandle scanner, platform::PlistValue* dict);
    OSErr (*openSession)(MRVScannerHandle scanner, ICD_ScannerOpenSessionPB* pb);
    OSErr (*closeSession)(MRVScannerHandle scanner, ICD_ScannerCloseSessionPB* pb);
    OSErr (*getParameters)(MRVScannerHandle scanner, ICD_ScannerGetParametersPB* pb);
    OSErr (*setParameters)(MRVScannerHandle scanner, ICD_ScannerSetParametersPB* pb);
    OSErr (*startScanning)(MRVScannerHandle scanner, ICD_ScannerStartPB* pb);
    OSErr (*updateObjectInfo)(MRVScannerHandle scanner, ScannerObjectInfo* info,
                              std::uint32_t index);
    OSErr (*readFileData)(MRVScannerHandle scanner, const ScannerObjectInfo* info, char* buffer,
                          std::uint32_t offset, std::uint32_t* length);
};

// The symbol the callbacks look up in the loaded core.
inline constexpr const char* kMRVVirtualScannerCoreSymbol = "MRVVirtualScannerCoreEntryPoints";

extern "C" const MRVVirtualScannerCoreFunctions* MRVVirtualScannerCoreEntryPoints();
