// The computer user's identity sent with a scan request: code set, host name and login name.
// Each call writes at most `size` bytes of UTF-8 (never a split character) and a terminating
// zero, so the buffer holds size + 1 bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class comKorvalenNdLoomfieldScannerMRVScanUserInfo {
public:
    // Where host and login names come from; the system unless a test installs another.
    class NameSource {
    public:
        virtual ~NameSource() = default;
        // None when the system call fails; may be empty.
        virtual std::optional<std::string> hostName() = 0;
        // Empty when unknown.
        virtual std::string loginName() = 0;
    };
    // Not owned; nullptr restores the system.
    static void setNameSourceForTesting(NameSource* source);

    // Each returns true when it wrote a non-empty value.
    static bool GetCodeSet_withBufferSize(char* buffer, std::size_t size);
    static bool GetHostName_withBufferSize(char* buffer, std::size_t size);
    static bool GetLoginName_withBufferSize(char* buffer, std::size_t size);
};
