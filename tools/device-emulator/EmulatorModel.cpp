/*
 * Turns a property-list file describing a device into an EmulatorModel and shares one such model
 * across the process. Loading walks a fixed set of keys through a Reader, which notes the first
 * key that fails and carries on, so the outcome is checked once at the end. A failed load returns
 * nothing plus an optional message, while the shared accessor treats that as fatal and aborts.
 */
#include "tools/device-emulator/EmulatorModel.h"

#include <cstdio>
#include <cstdlib>

#include "platform/plist/PlistValue.h"

namespace device_emulator {
namespace {

using platform::PlistValue;

// Keeps a reference to the parsed root, so the plist must outlive the reader. An empty missing
// means every read so far succeeded; once set it is not overwritten, so the error names the
// earliest bad key.
struct Reader {
    const PlistValue& root;
    std::string missing;

    const PlistValue* get(const char* key) {
        const PlistValue* v = root.find(key);
        if (v == nullptr && missing.empty()) missing = key;
        return v;
    }
    void text(const char* key, std::string& out) {
        const PlistValue* v = get(key);
        if (v != nullptr && v->asString() != nullptr) {
            out = *v->asString();
        } else if (missing.empty()) {
            missing = key;
        }
    }
    // "0x0B6E" style texts, as the host's model lists keep them.
    void hexId(const char* key, std::uint16_t& out) {
        // A failed text() leaves t empty, which the check below rejects. "0x0B6E" parses to 2926
        // with end on the terminator; "0x0B6EZ" stops at the Z and "0x10000" exceeds 16 bits, so
        // both fail and out stays untouched.
        std::string t;
        text(key, t);
        char* end = nullptr;
        const unsigned long v = std::strtoul(t.c_str(), &end, 16);
        if (t.empty() || *end != '\0' || v > 0xFFFF) {
            if (missing.empty()) missing = key;
            return;
        }
        out = static_cast<std::uint16_t>(v);
    }
    bool number(const PlistValue& v, std::uint16_t& out) {
        const auto n = v.asInteger();
        // Zero is refused along with negatives, and the upper bound keeps the cast below from
        // truncating: 65535 passes, 65536 does not.
        if (!n || *n <= 0 || *n > 0xFFFF) return false;
        out = static_cast<std::uint16_t>(*n);
        return true;
    }
    void numbers(const char* key, std::vector<std::uint16_t>& out) {
        const PlistValue* v = get(key);
        const auto* items = v ? v->asArray() : nullptr;
        out.clear();
        for (const auto& item : items ? *items : PlistValue::Array{}) {
            std::uint16_t n = 0;
            if (number(item, n)) out.push_back(n);
        }
        // Bad items were dropped above, so a size mismatch reveals them: {300, 0, 600} yields two
        // values from three and fails the key. An empty list fails too.
        if ((items == nullptr || out.size() != items->size() || out.empty()) && missing.empty()) {
            missing = key;
        }
    }
    void pair(const char* key, std::uint16_t (&out)[2]) {
        std::vector<std::uint16_t> n;
        numbers(key, n);
        // A list of three valid numbers passes numbers() but is rejected here, leaving out
        // unchanged.
        if (n.size() == 2) {
            out[0] = n[0];
            out[1] = n[1];
        } else if (missing.empty()) {
            missing = key;
        }
    }
    void texts(const char* key, std::vector<std::string>& out) {
        const PlistValue* v = get(key);
        const auto* items = v ? v->asArray() : nullptr;
        for (const auto& item : items ? *items : PlistValue::Array{}) {
            if (item.asString() != nullptr) out.push_back(*item.asString());
        }
        // Unlike numbers(), non-string items are skipped without failing the key, as long as out
        // ends up non-empty. Because out is appended to, it must arrive empty for this test to
        // mean anything.
        if (out.empty() && missing.empty()) missing = key;
    }
    void textDictionary(const char* key, std::map<std::string, std::string>& out) {
        const PlistValue* v = get(key);
        const auto* entries = v ? v->asDictionary() : nullptr;
        for (const auto& [name, value] : entries ? *entries : PlistValue::Dictionary{}) {
            if (value.asString() != nullptr) out[name] = *value.asString();
        }
        if (out.empty() && missing.empty()) missing = key;
    }
};

}  // namespace

std::optional<EmulatorModel> loadEmulatorModel(const std::string& path, std::string* error) {
    const auto plist = PlistValue::readFile(path);
    if (!plist || plist->asDictionary() == nullptr) {
        if (error) *error = "cannot read the model file " + path;
        return std::nullopt;
    }
    EmulatorModel m;
    Reader r{*plist, {}};
    r.text("ModelName", m.modelName);
    r.hexId("VendorID", m.vendorId);
    r.hexId("ProductID", m.productId);
    r.text("USBVendorName", m.usbVendorName);
    r.text("USBProductName", m.usbProductName);
    r.text("servicesType", m.servicesType);
    r.text("inDomain", m.inDomain);
    r.text("BonjourServiceName", m.bonjourServiceName);
    r.textDictionary("BonjourTXTRecord", m.bonjourTxt);
    r.texts("ICABonjourTXTRecordKey", m.supportProducts);
    r.numbers("NativeResolutions", m.nativeResolutions);
    r.pair("FlatbedMinimum", m.flatbedMin);
    r.pair("FlatbedMaximum", m.flatbedMax);
    r.pair("FeederMinimum", m.feederMin);
    r.pair("FeederMaximum", m.feederMax);
    if (!r.missing.empty()) {
        if (error) *error = "model file " + path + ": missing or bad " + r.missing;
        return std::nullopt;
    }
    return m;
}

std::string emulatedModelPath() {
    const char* path = std::getenv("MFP_EMULATOR_MODEL");
    // A variable set to an empty string counts as unset and selects the built-in path.
    return path != nullptr && *path != '\0' ? path : MFP_EMULATOR_MODEL_FILE;
}

const EmulatorModel& emulatedModel() {
    // The static initializer runs once, even with concurrent first callers, so changing the
    // environment variable after the first call has no effect.
    static const EmulatorModel model = [] {
        std::string error;
        auto loaded = loadEmulatorModel(emulatedModelPath(), &error);
        if (!loaded) {
            std::fprintf(stderr, "device-emulator: %s\n", error.c_str());
            std::abort();
        }
        return std::move(*loaded);
    }();
    return model;
}

}  // namespace device_emulator
