// Texts of a caller's bundle for the dialogs: with the key or the empty text as default.
#pragma once

#include <string>
#include <string_view>

#include "platform/bundle/Bundle.h"

std::string mrvTextOrKey(const platform::BundleInfo& bundle, std::string_view key);
std::string mrvTextOrEmpty(const platform::BundleInfo& bundle, std::string_view key);
