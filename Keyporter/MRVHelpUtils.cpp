/*
 * Passes both help calls on unchanged to the shared class, so the page lookup, and the workspace a
 * test sets there, also apply to the calls made from this application.
 */
#include "Keyporter/MRVHelpUtils.h"

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"

std::optional<std::string> MRVHelpUtils::CreateHelpBookPathFromBundle(
    const std::optional<platform::BundleInfo>& bundle) {
    return comKorvalenNdLoomfieldScannerMRVHelpUtils::createHelpBookPathFromBundle(bundle);
}

void MRVHelpUtils::OpenPageFromHelpBook_withPath(const std::optional<std::string>& pageKey,
                                                 const std::optional<std::string>& folder) {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(pageKey, folder);
}
