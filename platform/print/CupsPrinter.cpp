// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "platform/print/CupsPrinter.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

namespace platform::print {

std::optional<PrinterSource> printerFromQueue(const std::string& queue, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<PrinterSource> {
        if (error != nullptr) *error = std::move(why);
        return std::nullopt;
    };
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Points into the dests array, so whatever is needed from it is copied into source before
    // cupsFreeDests.
    cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, count, dests);
    if (dest == nullptr) {
        cupsFreeDests(count, dests);
        return fail("no printer queue \"" + queue + "\"");
    }
    PrinterSource source;
    source.id = dest->name;
    source.isQueue = true;
    if (const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options)) {
        source.deviceURI = uri;
    }
    for (int i = 0; i < dest->num_options; ++i) {
        source.savedOptions.emplace_back(dest->options[i].name, dest->options[i].value);
    }
    cupsFreeDests(count, dests);
    // libcups puts the PPD in a temporary file that the caller must remove; ppdIsCopy passes that
    // duty on to OpenedPPD.
    const char* ppd = cupsGetPPD2(CUPS_HTTP_DEFAULT, source.id.c_str());
    if (ppd == nullptr) return fail("no PPD for \"" + queue + "\": " + cupsLastErrorString());
    source.ppdPath = ppd;
    source.ppdIsCopy = true;
    return source;
}

// isQueue and ppdIsCopy stay false, so the fixture's own PPD file is never deleted.
PrinterSource printerFromFixture(std::string ppdPath, std::string deviceURI, std::string id) {
    PrinterSource source;
    source.id = std::move(id);
    source.deviceURI = std::move(deviceURI);
    source.ppdPath = std::move(ppdPath);
    return source;
}

// Takes over the removal of a temporary copy whether or not opening succeeds, so a source with
// ppdIsCopy set can be opened only once.
std::unique_ptr<OpenedPPD> OpenedPPD::open(const PrinterSource& source, std::string* error) {
    // Empty means there is nothing to remove.
    const std::string copy = source.ppdIsCopy ? source.ppdPath : std::string();
    ppd_file_t* ppd = ppdOpenFile(source.ppdPath.c_str());
    if (ppd == nullptr) {
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        if (error != nullptr) {
            *error =
                source.ppdPath + ": " + ppdErrorString(status) + " on line " + std::to_string(line);
        }
        // No OpenedPPD exists yet whose destructor could do this.
        if (!copy.empty()) ::unlink(copy.c_str());
        return nullptr;
    }
    // Defaults go first: a saved option then replaces the default choice of its keyword, while
    // keywords without a saved option keep theirs. In the other order the defaults would overwrite
    // the saved choices.
    ppdMarkDefaults(ppd);
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : source.savedOptions) {
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    }
    // Marking changes the PPD itself, so the option array can be freed right after.
    cupsMarkOptions(ppd, count, options);
    cupsFreeOptions(count, options);
    return std::unique_ptr<OpenedPPD>(new OpenedPPD(ppd, copy));
}

OpenedPPD::OpenedPPD(ppd_file_s* ppd, std::string copyToRemove)
    : ppd_(ppd), copyToRemove_(std::move(copyToRemove)) {}

OpenedPPD::~OpenedPPD() {
    ppdClose(ppd_);
    if (!copyToRemove_.empty()) ::unlink(copyToRemove_.c_str());
}

}  // namespace platform::print
