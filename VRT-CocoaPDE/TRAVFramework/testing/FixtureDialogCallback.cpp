/*
 * Opens the dialog on a fixture printer and passes option choices on to it, keeping a record of
 * each request.
 */
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"

#include "platform/print/CupsPrinter.h"

namespace trav::testing {

bool FixtureDialogCallback::open(const std::string& ppdPath, std::string* error) {
    return dialog_.openPrinter(
        platform::print::printerFromFixture(ppdPath, "file:///dev/null", "T"), error);
}

bool FixtureDialogCallback::willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                                                  const std::string& choice) {
    // Recorded before the dialog answers, so refused choices are listed too.
    requests_.push_back(option + "=" + choice);
    return dialog_.willChangePPDOptionKeyValue_ppdChoice(option, choice);
}

}  // namespace trav::testing
