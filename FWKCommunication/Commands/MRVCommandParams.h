// Parameter records of the command builders, passed by value.
#pragma once

#include <cstdint>
#include <vector>

// Groups the inputs of each device command into a plain struct, so a builder takes one argument
// instead of many. The structs have no member initialisers: unless a caller value-initialises one
// with braces, its numbers and character arrays hold indeterminate values. Those with vectors own
// their bytes, so passing them by value copies the data unless it is moved in.
struct _MRVCommandReserveParam {
    char codeSet[33];  // zero-terminated texts
    char hostName[33];
    char userName[33];
    char groupName[33];
    // One byte more than the 127 that the reserve body takes from it, which leaves room for the
    // terminator.
    char password[128];
};

struct _MRVCommandSelectMUPParam {
    std::uint8_t basicMeasureUnit;
    std::uint16_t measureUnitDivisor;
};

struct _MRVCommandSelectSDPParam {
    std::int32_t scanMode;  // 0 flatbed, 1 document feeder
    std::uint8_t duplex;
    std::int8_t supportsBackSide;
};

struct _MRVCommandSetWindowParam {
    std::uint16_t resolutionX;  // dots per inch
    std::uint16_t resolutionY;
    std::uint32_t imageAreaOriginX;  // in the measure unit
    std::uint32_t imageAreaOriginY;
    std::uint32_t imageAreaWidth;
    std::uint32_t imageArealength;
    std::uint32_t transferAreaOriginX;
    std::uint32_t transferAreaOriginY;
    std::uint32_t transferAreaWidth;
    std::uint32_t transferArealength;
    std::uint8_t reserved0;
    std::uint8_t threshold;
    std::uint8_t imageComposition;
    std::uint8_t bitsPerPixel;
    std::uint8_t reserved1;
    std::int8_t reserved2;
    std::uint8_t reserved3;
    std::uint8_t reserved4;
    std::uint8_t reserved5;
    std::uint8_t reserved6;
};

struct _MRVCommandGetPABParam {
    std::uint8_t securityCheck;
    // 16 bits here and in the two set records, but 32 in the download record; a larger value is
    // cut when assigned.
    std::uint16_t password;
    std::uint8_t infoType;
    std::uint8_t infoID;
    std::uint16_t startNo;
    std::uint16_t number;
};

struct _MRVCommandSetPABParam {
    std::uint8_t securityCheck;
    std::uint16_t password;
    std::uint8_t infoType;
    std::uint8_t infoID;
    std::uint16_t number;
    std::vector<std::uint8_t> data;  // the records
};

// Deletion and setting each have their own type, count and data, so the two parts can differ in
// length.
struct _MRVCommandDelAndSetPABParam {
    std::uint8_t securityCheck;
    std::uint16_t password;
    std::uint8_t deleteInfoType;
    std::uint8_t setInfoType;
    std::uint8_t infoID;
    std::uint16_t deleteNumber;
    std::uint16_t setNumber;
    std::vector<std::uint8_t> deleteData;
    std::vector<std::uint8_t> setData;
};

// The upload parameter is an alias of this type, so a changed field affects both commands.
struct _MRVCommandPABDOWNLOADParam {
    std::uint8_t securityCheck;
    std::uint32_t password;
    std::uint32_t version;  // the low byte is used
    std::uint16_t numberOfHeader2;
    std::vector<std::uint8_t> data;  // may be empty
};

using _MRVCommandPABUPLOADParam = _MRVCommandPABDOWNLOADParam;
