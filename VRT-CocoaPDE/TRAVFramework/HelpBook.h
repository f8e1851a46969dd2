// The plug-in's help book: registering it with the help viewer, opening its pages, and
// removing a stale registration from the user's help registration list.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/help/HelpViewer.h"

namespace trav {

using platform::help::OSStatus;

// The book of the plug-in's own bundle; -43 when the bundle cannot be found.
OSStatus RegisterMyHelpBook();
// Nothing for an absent bundle.
void RegisterHelpBook(const platform::BundleInfo* bundle);
// Opens the page in the book whose name the bundle's default string table gives for
// `bookNameKey`; -43 for an absent bundle or when no name results.
OSStatus GotoHelpPage(const platform::BundleInfo* bundle, const std::string& page,
                      const std::optional<std::string>& anchor, const std::string& bookNameKey);
// Opens the page in the book the bundle's "CFBundleHelpBookName" names; nothing when the
// bundle is absent or the key holds no text.
void GotoHelpPage(const platform::BundleInfo* bundle, const std::string& page,
                  const std::optional<std::string>& anchor);
// Removes the bundle's registration when its book lies in a language folder (".lproj").
void RemoveHelpCacheForBundleID(const std::optional<std::string>& bundleIdentifier);

}  // namespace trav
