// Merging: page 0 of several TIFF files, in order, into one file of the parameters' type. The
// pages go to a new file beside the output path, which replaces that path only when every
// page went in, so a failed merge leaves what stood there.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

#include "FWKImageProcess/MRVLIPManager.h"
#include "FWKImageProcess/MRVScnImgPrcs.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace {

// A file of our own beside target, created here (the writers' mode); empty when none can be.
std::string createFileBeside(const std::string& target) {
    // The file goes in the target's own folder so that the later rename stays within one file
    // system. A target of /a/scan.tif gives a name such as /a/.scan.tif.0012ab9f.part.
    const std::filesystem::path out(target);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", random());
        const std::filesystem::path candidate =
            out.parent_path() / ("." + out.filename().string() + suffix);
        // O_EXCL makes the call fail if the name is already there, so an existing file is never
        // opened or overwritten.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only the name is needed from here on, since the output storage is given a path. The
        // empty file stays on disk and the caller has to rename or remove it.
        if (fd >= 0) {
            ::close(fd);
            return candidate.string();
        }
        // A name clash is worth another random suffix. Other errors, such as a missing folder,
        // would come back on every attempt.
        if (errno != EEXIST) break;
    }
    return {};
}

// Tests the error bits alone, so a status that carries other bits does not count as a failure.
bool libraryFailed(kel::KEL_Manager& manager) {
    return (manager.status().ext_code() & kel::KEL_ERROR) != 0;
}

}  // namespace

// Output, input and part are references so that the caller can clean up after an early return or
// an exception. Whatever is non-null or non-empty at that point is still the caller's to release.
bool MRVScnImgPrcs::mergePages(const std::vector<std::string>& paths, const MRVLIPParams& imageInfo,
                               kel::KEL_Manager& manager, kel::KEL_OutputStorage*& output,
                               kel::KEL_InputStorage*& input, std::string& part) {
    // The copy gets the temporary path, while imageInfo keeps the real one for the final rename.
    MRVLIPParams target(imageInfo);
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        input = kel::KEL_FileInputStorage::create(manager, path.c_str());
        if (input == nullptr) {
            fail("\n ERROR inputStorage == nil");
            return false;
        }
        kel::KEL_Engine* page = kel::KEL_ReadTIFF(manager).engine(input, 0, false);
        if (page == nullptr) {
            fail("\n ERROR kelEng == nil");
            return false;
        }
        // The output is opened at the first non-empty path, once its page could be read, and then
        // kept, so later pages go into the same storage.
        if (output == nullptr) {
            if (!imageInfo.writeImage_Path().empty()) {
                part = createFileBeside(imageInfo.writeImage_Path());
            }
            target.setWriteImage_Path(part);
            // An empty part means there was no output path or no temporary file could be created.
            // Both end in the null storage error below.
            output = part.empty() ? nullptr : createOutputStorage_withImageInfo(&target, &manager);
            if (output == nullptr) {
                fail("\n ERROR fileOutputStorage == nil (invalid KEL_OutputStorage)");
                return false;
            }
        }
        kel::KEL_Engine* writer =
            createEngineForWritingFile_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                &target, page, output, &manager);
        if (writer == nullptr) {
            fail("\n ERROR kelEng == nil in function createEngineForWritingFile");
            return false;
        }
        // The loop ends when execute() returns false, which does not tell a finished page from a
        // broken one. The status check after it makes that distinction.
        while (writer->execute()) {
        }
        if (libraryFailed(manager)) {
            fail("\n ERROR kelMgr is_error");
            return false;
        }
        manager.clear();
        input->destroy();
        // The caller destroys any input that is not null, so a pointer left here would be
        // destroyed twice.
        input = nullptr;
    }
    return true;
}

bool MRVScnImgPrcs::mergeTiffFiles_withImageInfo(const std::vector<std::string>& paths,
                                                 const MRVLIPParams* imageInfo) {
    if (paths.empty()) return false;
    const MRVLIPParams none;
    const MRVLIPParams& info = imageInfo != nullptr ? *imageInfo : none;
    bool ok = false;
    // Declared outside the try block so that the cleanup below still sees them after an exception.
    kel::KEL_OutputStorage* output = nullptr;
    kel::KEL_InputStorage* input = nullptr;
    std::string part;
    MRVLIPManager manager;
    try {
        ok = mergePages(paths, info, manager, output, input, part);
    } catch (const std::exception& e) {
        logError(std::string("Error: exception ") + e.what());
        ok = false;
    }
    // Destroying the output storage writes the file's closing structures.
    if (output != nullptr) output->destroy();
    if (input != nullptr) input->destroy();
    // Closing the output can fail as well, so the status is read again before the file is
    // accepted. A merge that already failed has logged its line and is not reported twice.
    if (ok && libraryFailed(manager)) {
        fail("\n ERROR kelMgr is_error");
        ok = false;
    }
    manager.clear();
    // No temporary file was made, so there is nothing to rename or remove.
    if (part.empty()) return ok;
    // The rename comes after the output is destroyed, when the file is complete. On one file
    // system it swaps the old file for the new in a single step, so a reader never sees half a
    // merge.
    if (ok && std::rename(part.c_str(), info.writeImage_Path().c_str()) != 0) {
        fail("\n ERROR the merged file cannot take the output path");
        ok = false;
    }
    // Covers both a failed merge and a failed rename, so no .part file stays behind.
    if (!ok) std::remove(part.c_str());
    return ok;
}
