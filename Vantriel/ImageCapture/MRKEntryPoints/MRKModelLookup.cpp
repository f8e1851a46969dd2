/*
 * Finds the model name for a scanner from the property lists shipped as module resources. A USB
 * device is matched by vendor and product id against DeviceMatchingInfo, a network device by its
 * Bonjour product text against ScannerProperties. In both cases the first hit in list order
 * decides. The lists are read again at each lookup and nothing is kept between calls. A failed
 * lookup gives an empty optional, or 0 for the location search, and the open callbacks turn that
 * into an error status.
 */
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKModelLookup.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVModuleResources.h"
#include "platform/usb/Usb.h"

using platform::PlistValue;

namespace {

// The model name may be empty; such an entry still matches by its ids.
struct MatchingEntry {
    std::uint16_t vendor;
    std::uint16_t product;
    std::string modelName;
};

std::optional<std::uint16_t> parseHex(const std::string& text) {
    // Skips a 0x prefix if at least one character follows it. A bare "0x" keeps its x and is then
    // rejected as a non-digit.
    std::size_t i = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
    // Four digits fill 16 bits, so longer text is refused even if its extra digits are zeros. This
    // also keeps the final cast from losing bits.
    if (i == text.size() || text.size() - i > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        // For "1aF" the value goes 1, 1 * 16 + 10 = 26, 26 * 16 + 15 = 431.
        value =
            value * 16 + static_cast<std::uint32_t>(
                             std::isdigit(static_cast<unsigned char>(text[i]))
                                 ? text[i] - '0'
                                 : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
    }
    return static_cast<std::uint16_t>(value);
}

// A missing key, a value that is not a string and an empty string look alike to the callers.
std::string textOf(const PlistValue& entry, const char* key) {
    const auto* value = entry.find(key);
    return value && value->asString() ? *value->asString() : std::string();
}

// The usable "usb"/"IOUSBDevice" entries in list order; bad hexadecimal ids are skipped.
std::vector<MatchingEntry> matchingEntries() {
    std::vector<MatchingEntry> entries;
    auto list = readModulePropertyList("DeviceMatchingInfo");
    const auto* usb = list ? list->find("usb") : nullptr;
    const auto* devices = usb ? usb->find("IOUSBDevice") : nullptr;
    if (!devices || !devices->asArray()) return entries;
    for (const auto& entry : *devices->asArray()) {
        const auto vendorHex = textOf(entry, "idVendor");
        const auto productHex = textOf(entry, "idProduct");
        // Entries lacking an id are passed over silently, while malformed ids are logged.
        if (vendorHex.empty() || productHex.empty()) continue;
        auto product = parseHex(productHex);
        if (!product) {
            MRV_LOG_ERRORF("productHexStr is not a hex valid string: %s", productHex.c_str());
            continue;
        }
        auto vendor = parseHex(vendorHex);
        if (!vendor) {
            MRV_LOG_ERRORF("vendorHexStr is not a hex valid string: %s", vendorHex.c_str());
            continue;
        }
        auto name = textOf(entry, "Product Identification");
        // The second key is a fallback for the name. If both are missing, the entry is kept with
        // an empty name.
        if (name.empty()) name = textOf(entry, "internalProductIdentification");
        entries.push_back({*vendor, *product, name});
    }
    return entries;
}

// One "(" in front and one ")" at the end go, each only while more than one character is left.
std::string stripParentheses(std::string text) {
    // "(RK730 tq)" becomes "RK730 tq", while a lone "(" stays as it is. "()" loses its first
    // character and ends as ")", because the second test needs two characters.
    if (text.size() > 1 && text.front() == '(') text.erase(0, 1);
    if (text.size() > 1 && text.back() == ')') text.pop_back();
    return text;
}

std::string lowered(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool productMatches(const std::string& product, const std::string& candidate) {
    if (candidate == product) return true;
    const auto p = lowered(product), c = lowered(candidate);
    // Compares the tail of the product, ignoring case: "Tessaline RK730 tq" matches the candidate
    // "rk730 TQ". The reverse fails, since a candidate longer than the product cannot be its
    // ending.
    return p.size() >= c.size() && p.compare(p.size() - c.size(), c.size(), c) == 0;
}

std::string bonjourProduct(const PlistValue& params) {
    const auto* txt = params.find("ICABonjourTXTRecordKey");
    const auto* product = txt ? txt->find("product") : nullptr;
    if (!product) return {};
    // The product may be stored as raw bytes or as a string; both are accepted, and another type
    // counts as empty.
    if (const auto* data = product->asData()) return std::string(data->begin(), data->end());
    return product->asString() ? *product->asString() : std::string();
}

}  // namespace

std::uint32_t LocationIDOfMatchingUSBDevice() {
    const auto entries = matchingEntries();
    if (entries.empty()) return 0;
    // The bus order decides between several supported devices: the first attached one with ids in
    // the list wins, wherever its entry stands.
    for (const auto& device : platform::usb::host()->devices()) {
        const auto props = device->properties();
        if (!props.idVendor || !props.idProduct) continue;
        for (const auto& entry : entries)
            if (entry.vendor == *props.idVendor && entry.product == *props.idProduct)
                return props.locationID.value_or(0);
    }
    return 0;
}

std::optional<std::string> GetProductName_FromUSBLocation(std::uint32_t locationID) {
    // Zero stands for "no particular device" in the open call, so it is not looked up on the bus.
    if (locationID == 0) return std::nullopt;
    std::optional<platform::usb::DeviceProperties> found;
    for (const auto& device : platform::usb::host()->devices()) {
        auto props = device->properties();
        // A device without a location compares unequal to any number and is skipped.
        if (props.locationID == locationID) {
            found = props;
            break;
        }
    }
    if (!found || !found->idVendor || !found->idProduct) return std::nullopt;
    // The first entry with both ids ends the search, even if its name is empty; a later duplicate
    // is not tried.
    for (const auto& entry : matchingEntries())
        if (entry.product == *found->idProduct && entry.vendor == *found->idVendor)
            return entry.modelName.empty() ? std::nullopt : std::optional(entry.modelName);
    return std::nullopt;
}

std::optional<std::string> GetProductName_FromNetworkInfoDict(const PlistValue& params) {
    // The candidates below are stripped in the same way, so parentheses on either side do not
    // affect the match.
    const std::string product = stripParentheses(bonjourProduct(params));
    MRV_LOG_DEBUGF("bounjour product string: %s", product.c_str());
    if (product.empty()) {
        MRV_LOG_ERROR("input bounjour product is NULL");
        return std::nullopt;
    }
    auto list = readModulePropertyList("ScannerProperties");
    const auto* scanners = list ? list->find("Scanners") : nullptr;
    if (scanners && scanners->asArray()) {
        for (const auto& entry : *scanners->asArray()) {
            const auto model = textOf(entry, "ModelName");
            const auto* properties = entry.find("Scanner Properties");
            // An entry is usable only with a model name and a non-empty property dictionary.
            if (model.empty() || !properties || !properties->asDictionary() ||
                properties->asDictionary()->empty())
                continue;
            const auto* candidates = properties->find("ICABonjourTXTRecordKey");
            if (!candidates || !candidates->asArray()) continue;
            // Because matching goes by ending, list order matters: for "Tessaline RK730 tq", a
            // candidate "RK730 tq" in an earlier entry wins over the full text in a later one.
            for (const auto& candidate : *candidates->asArray()) {
                if (!candidate.asString()) continue;
                const auto stripped = stripParentheses(*candidate.asString());
                if (!productMatches(product, stripped)) continue;
                MRV_LOG_DEBUGF("[ModelName]'s ID is:%s; with bounjourID2 = %s", model.c_str(),
                               stripped.c_str());
                return model;
            }
        }
    }
    MRV_LOG_ERRORF("can not found ModelName inside ScannerProperties.plist: (bounjourID:%s)",
                   product.c_str());
    return std::nullopt;
}
