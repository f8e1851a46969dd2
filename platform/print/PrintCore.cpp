/*
 * Holds the state of a print dialog and answers plug-ins about it through plain functions. The
 * PrintSettings, PageFormat and PrintSession classes keep the values in memory; the PM functions
 * check their handles and out pointers first, then read or change those objects. Calls that may
 * allocate run inside a catch-all, so a failure reaches the plug-in as a status or, for the
 * printer's name, as an empty text. Lookups go through short vectors in order, which also keeps
 * settings in the order they were first set.
 */
#include "platform/print/PrintCore.h"

#include <algorithm>

#include "Common/MRVSecureWipe.h"

namespace platform::print {

namespace {

// Scrambled passcodes travel under keys that name a password.
void wipeIfPassword(PrintSettings::Entry& entry) {
    // The match is case-sensitive and finds the word anywhere in the key.
    if (entry.key.find("Password") != std::string::npos) {
        mfp::secureWipe(entry.value.data(), entry.value.size());
    }
}

// Plug-ins call these from their modules: nothing may be thrown back into them.
template <class Call>
OSStatus guarded(Call&& call) noexcept {
    // Whatever is thrown turns into kPMOutOfMemory; the copies made by the callers below fail
    // mainly by running out of memory.
    try {
        return call();
    } catch (...) {
        return kPMOutOfMemory;
    }
}

}  // namespace

PrintSettings::~PrintSettings() { clear(); }

void PrintSettings::clear() {
    // The wipe has to come first: clearing the vector frees the strings without overwriting their
    // bytes. Locked entries go as well.
    for (Entry& entry : entries_) wipeIfPassword(entry);
    entries_.clear();
}

const std::string* PrintSettings::find(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

OSStatus PrintSettings::set(std::string_view key, std::optional<std::string_view> value,
                            bool locked) {
    if (key.empty()) return kPMInvalidParameter;
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& entry) { return entry.key == key; });
    // The lock is tested before the wipe, so a refused call leaves the held value whole. A removal
    // is refused in the same way.
    if (found != entries_.end() && found->locked) return kPMKeyLocked;
    if (found != entries_.end()) wipeIfPassword(*found);
    if (!value) {
        // Removing a key that is not there counts as success. A key removed and set again goes to
        // the end of the order.
        if (found != entries_.end()) entries_.erase(found);
        return kPMNoError;
    }
    if (found == entries_.end()) {
        entries_.push_back({std::string(key), std::string(*value), locked});
    } else {
        // Replacing in place keeps the entry's position, and the entry takes the lock flag of this
        // call.
        found->value.assign(*value);
        found->locked = locked;
    }
    return kPMNoError;
}

bool PageFormat::setOrientation(int orientation) {
    // The range is tested on the int, before the cast; a refused value leaves the orientation as
    // it was.
    if (orientation < kPMPortrait || orientation > kPMReverseLandscape) return false;
    orientation_ = static_cast<PMOrientation>(orientation);
    return true;
}

// The values are those of the portrait paper whatever the orientation; unadjustedPaperRect does
// the turning.
void PageFormat::setPaper(double width, double length, double imageLeft, double imageBottom,
                          double imageRight, double imageTop) {
    width_ = width;
    length_ = length;
    imageLeft_ = imageLeft;
    imageBottom_ = imageBottom;
    imageRight_ = imageRight;
    imageTop_ = imageTop;
}

PMRect PageFormat::unadjustedPaperRect() const {
    // Portrait: the paper around the imageable area, whose top left corner is the origin.
    PMRect rect{imageTop_ - length_, -imageLeft_, imageTop_, width_ - imageLeft_};
    // Both landscape directions swap the axes. Letter with its imageable area at left 18 and top
    // 774 gives top -18, left -18, bottom 774, right 594 in portrait, and bottom 594, right 774
    // here.
    if (orientation_ == kPMLandscape || orientation_ == kPMReverseLandscape) {
        rect = PMRect{-imageLeft_, imageTop_ - length_, width_ - imageLeft_, imageTop_};
    }
    return rect;
}

// The pointer goes into the vector, so it must not be kept across a setData that adds a key.
const PMSessionData* PrintSession::data(std::string_view key) const {
    for (const auto& [name, value] : data_) {
        if (name == key) return &value;
    }
    return nullptr;
}

// A key set again replaces its value, so there is one entry for each key.
void PrintSession::setData(std::string key, PMSessionData value) {
    for (auto& [name, held] : data_) {
        if (name == key) {
            held = std::move(value);
            return;
        }
    }
    data_.emplace_back(std::move(key), std::move(value));
}

// The value is copied out, so later changes to the session do not reach the caller's copy.
OSStatus PMSessionGetDataFromSession(PMPrintSession session, std::string_view key,
                                     PMSessionData* data) {
    if (session == nullptr || data == nullptr) return kPMInvalidParameter;
    return guarded([&] {
        const PMSessionData* held = session->data(key);
        if (held == nullptr) return kPMKeyNotFound;
        *data = *held;
        return kPMNoError;
    });
}

// The handle points into the session and must not outlive it. Without a printer the out value
// becomes null as well.
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer) {
    if (session == nullptr || printer == nullptr) return kPMInvalidParameter;
    *printer = session->currentPrinter();
    return *printer != nullptr ? kPMNoError : kPMKeyNotFound;
}

OSStatus PMSessionGetDestinationType(PMPrintSession session, PMPrintSettings settings,
                                     PMDestinationType* type) {
    // The settings are required even though the answer comes from the session alone.
    if (session == nullptr || settings == nullptr || type == nullptr) return kPMInvalidParameter;
    *type = session->destinationType();
    return kPMNoError;
}

// With no status to return, a failed copy looks the same as no printer: an empty text.
std::string PMPrinterGetID(PMPrinter printer) {
    try {
        return printer != nullptr ? printer->id : std::string();
    } catch (...) {
        return std::string();
    }
}

OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, std::string* uri) {
    if (printer == nullptr || uri == nullptr) return kPMInvalidParameter;
    // The caller's text stays unchanged when there is no URI.
    if (printer->deviceURI.empty()) return kPMKeyNotFound;
    return guarded([&] {
        *uri = printer->deviceURI;
        return kPMNoError;
    });
}

OSStatus PMPrintSettingsGetValue(PMPrintSettings settings, std::string_view key,
                                 std::string* value) {
    if (settings == nullptr || value == nullptr) return kPMInvalidParameter;
    return guarded([&] {
        const std::string* held = settings->find(key);
        if (held == nullptr) return kPMKeyNotFound;
        *value = *held;
        return kPMNoError;
    });
}

OSStatus PMPrintSettingsSetValue(PMPrintSettings settings, std::string_view key,
                                 std::optional<std::string_view> value, bool locked) {
    if (settings == nullptr) return kPMInvalidParameter;
    return guarded([&] { return settings->set(key, value, locked); });
}

OSStatus PMGetOrientation(PMPageFormat format, PMOrientation* orientation) {
    if (format == nullptr || orientation == nullptr) return kPMInvalidParameter;
    *orientation = format->orientation();
    return kPMNoError;
}

OSStatus PMGetUnadjustedPaperRect(PMPageFormat format, PMRect* rect) {
    if (format == nullptr || rect == nullptr) return kPMInvalidParameter;
    *rect = format->unadjustedPaperRect();
    return kPMNoError;
}

}  // namespace platform::print
