// Printers: a queue of the scheduler through libcups, or a fixture (a PPD file, a device URI
// and a printer id) that serves tests without a scheduler. Either opens as a PPD with its
// defaults and the queue's saved options marked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ppd_file_s;

namespace platform::print {

struct PrinterSource {
    std::string id;         // queue name, or the fixture's printer id
    std::string deviceURI;  // "device-uri" of the queue
    std::string ppdPath;
    bool isQueue = false;    // jobs go to the scheduler
    bool ppdIsCopy = false;  // the PPD is a temporary copy, removed when the printer closes
    std::vector<std::pair<std::string, std::string>> savedOptions;
};

// The queue's device URI, PPD and saved options; none with the reason when the scheduler has
// no such queue or gives no PPD for it.
std::optional<PrinterSource> printerFromQueue(const std::string& queue, std::string* error);
PrinterSource printerFromFixture(std::string ppdPath, std::string deviceURI, std::string id);

// An opened PPD: defaults marked, then the saved options. Closes the PPD and removes a
// temporary copy when it goes.
class OpenedPPD {
public:
    static std::unique_ptr<OpenedPPD> open(const PrinterSource& source, std::string* error);
    ~OpenedPPD();
    OpenedPPD(const OpenedPPD&) = delete;
    OpenedPPD& operator=(const OpenedPPD&) = delete;

    ppd_file_s* ppd() const { return ppd_; }

private:
    OpenedPPD(ppd_file_s* ppd, std::string copyToRemove);
    ppd_file_s* ppd_;
    std::string copyToRemove_;
};

}  // namespace platform::print
