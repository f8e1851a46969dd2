// Values every window of the editor shares, set once at start-up: the titles of the standard
// alert buttons and the names of the editor's private pasteboard types.
#pragma once

#include <string>

class comKorvalenNdLoomfieldScannerMRVAddressGlobals {
public:
    // Sets the values below; every call after the first does nothing.
    static void initializeGlobals();
};

// Empty until initializeGlobals has run.
const std::string& OKButtonLabel();
const std::string& CancelButtonLabel();
const std::string& YesButtonLabel();
const std::string& NoButtonLabel();

// "<bundle identifier>.Pboard.<kind>": the five record types carry keyed archives of record
// lists, the two index types row-index lists of the main list and of the member editor.
const std::string& deviceFaxPboardType();
const std::string& deviceEmailPboardType();
const std::string& deviceContactPboardType();
const std::string& deviceServerPboardType();
const std::string& myFaxPboardType();
const std::string& listViewIndexesPboardType();
const std::string& memberListIndexesPboardType();
