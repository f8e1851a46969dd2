// One editor process of the cross-process paste test: its document copies two device fax
// addresses and a fax group, then it serves the clipboard until its parent writes to (or
// closes) descriptor 3.
#include <poll.h>
#include <unistd.h>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"

int main() {
    using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
    constexpr int kParent = 3;
    installEditorTestBundle();
    auto& app = platform::ui::Application::sharedApplication();
    int status = 0;
    {
        MRVAddressDocument document;
        std::vector<MRVAddressRecordPointer> records;
        for (const char* name : {"Ann", "Bob"}) {
            auto fax = FaxAddress::create();
            fax->setNumber(static_cast<int>(records.size()) + 7);
            fax->setName(name);
            fax->setFaxNumber("0311555");
            records.push_back(fax);
        }
        auto group = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
        group->setNumber(1);
        group->setName("Team");
        records.push_back(group);
        document.copyRecords_andBoardType(records, deviceFaxPboardType());
        if (::write(kParent, "ready\n", 6) != 6) return 3;
        platform::runloop::RunLoop::main().addFdSource(
            kParent, POLLIN, platform::runloop::kDefaultMode, [&app](short) { app.terminate(); });
        status = app.run();
    }
    platform::ui::Application::releaseSharedApplication();
    return status;
}
