// The CSV functions of the flat interface.
#include <fcntl.h>

#include <cerrno>

#include "Listernak/Common/MacUtilities/POSIXHolders.h"
#include "Listernak/DeviceAccess/LstkCSV.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

extern "C" {

uint32_t Lstk_Import(void*, CFStringRef path, int32_t kind, LSTKDATA* data) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        if (path == nullptr) return LSTKERR_PARAM;
        if (data == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "Lstk_Import: bad file path string.", Lstk::kLogImportFailure);
        if (!file) return LSTKERR_PARAM;
        // Opened here rather than through the path overload of ReadFileBytes, whose exception
        // would come back as LSTKERR_OTHER; a file that cannot be opened is answered with
        // LSTKERR_PARAM. A later read error still throws and takes the frame's status.
        MacUtilities::AutoFD fd(::open(file->c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0) {
            LSTK_LOG(Lstk::kLogImportFailure, "Lstk_Import: open \"%s\" failed.\n", file->c_str());
            return LSTKERR_PARAM;
        }
        const std::vector<std::uint8_t> bytes = Lstk::ReadFileBytes(fd.Get());
        // Checked before the cast to CSVKind. For another kind the file is still opened and read,
        // but data stays as it was and the result is LSTKERR_NOERR.
        if (kind == Lstk::kCSVFax || kind == Lstk::kCSVEMail || kind == Lstk::kCSVMyFax) {
            Lstk::CSVImportBytes(bytes, static_cast<Lstk::CSVKind>(kind), *data);
        }
        return LSTKERR_NOERR;
    });
}

uint32_t Lstk_Export(CFStringRef path, int32_t kind, const LSTKDATA* data) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        if (path == nullptr) return LSTKERR_PARAM;
        if (data == nullptr) return LSTKERR_NULL_DATA;
        const auto file =
            Lstk::PathText(path, "Lstk_Export: bad file path string.", Lstk::kLogImportFailure);
        if (!file) return LSTKERR_PARAM;
        // The CSV bytes are built in full before the replacement starts, so an exception while
        // building them leaves the existing file alone.
        return Lstk::ReplaceFileBytes(*file, Lstk::CSVExportBytes(kind, *data), "Lstk_Export",
                                      Lstk::kLogImportFailure);
    });
}

}  // extern "C"
