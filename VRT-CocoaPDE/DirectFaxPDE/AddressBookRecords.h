// The interface library's records as picker rows, and the whole load of a PC-fax address file
// or of the selected device's fax book.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Listernak/Listernak.h"
#include "VRT-CocoaPDE/DirectFaxPDE/AddressInformation.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

using AddressRows = std::vector<std::shared_ptr<AddressBookEntry>>;

// The first min(count, capacity) ids; a larger count from a file or device is logged.
std::vector<std::uint16_t> groupMemberIds(std::uint16_t count, const std::uint16_t* ids,
                                          std::size_t capacity);

// Reads the file's entries and groups; a non-zero library result leaves `rows` empty. A record
// whose text cannot be read stops the load with its log line, keeping the rows read so far.
void readPCAddressFile(const std::string& path, AddressRows& rows);

// The device load: the library's result (0 when read), the rows read so far in `rows`.
// `address` none: not resolved; empty: USB; else the network address.
std::uint32_t readDeviceAddressBook(const std::optional<std::string>& address,
                                    const std::optional<std::string>& password, AddressRows& rows);

// A text for the library's calls; released by the holder.
class CFText {
public:
    explicit CFText(const std::string& text);
    ~CFText();
    CFText(const CFText&) = delete;
    CFText& operator=(const CFText&) = delete;
    CFStringRef get() const { return ref_; }

private:
    CFStringRef ref_;
};

// The library's text as UTF-8; none for NULL. Releases `text`.
std::optional<std::string> takeCFText(CFStringRef text);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
