/*
 * Looks a type identifier up in a small fixed table by exact, case-sensitive comparison, so
 * "public.jpeg" gives "jpeg" while "public.jpeg-2000" gives "jp2". The extensions carry no leading
 * dot, and an unlisted type gives nullopt.
 */
#include "platform/icahost/DocumentTypes.h"

#include <array>
#include <utility>

#include "platform/icahost/ICAHost.h"

std::optional<std::string> preferredFilenameExtensionForType(std::string_view typeIdentifier) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTable{{
        {"public.tiff", "tiff"},
        {"public.jpeg", "jpeg"},
        {"public.png", "png"},
        {"com.adobe.pdf", "pdf"},
        {"com.microsoft.bmp", "bmp"},
        {"com.compuserve.gif", "gif"},
        {"public.jpeg-2000", "jp2"},
        {"com.apple.pict", "pict"},
        {kICUTTypeRaw, "raw"},
    }};
    for (const auto& [type, extension] : kTable)
        if (type == typeIdentifier) return std::string(extension);
    return std::nullopt;
}
