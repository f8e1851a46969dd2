/*
 * Pulls rows one by one into both a raw file and a shared Recording that tests read back. One
 * mutex guards the recording and the hook. Recordings add up over several writes until
 * installRecordingWriter() clears them.
 */
#include "platform/imageio/testing/RecordingImageWriter.h"

#include <cstdio>
#include <mutex>

namespace platform::imageio::testing {

namespace {

std::mutex gMutex;
Recording gRecording;
std::function<void(std::size_t)> gHook;

bool record(const std::string& path, ImageRows& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = true;
    for (std::size_t y = 0; ok && y < rows.height(); ++y) {
        // The hook is copied under the lock but called outside it, so it may block or call
        // recording() without a deadlock. Fetching it per row lets a change apply from the next
        // row.
        std::function<void(std::size_t)> hook;
        {
            std::lock_guard lock(gMutex);
            hook = gHook;
        }
        if (hook) hook(y);
        const auto row = rows.next();
        ok = row && std::fwrite(row->data(), 1, row->size(), file) == row->size();
        if (!ok) break;
        std::lock_guard lock(gMutex);
        gRecording.bytes.insert(gRecording.bytes.end(), row->begin(), row->end());
        ++gRecording.rows;
        gRecording.dpiX = rows.dpiX();
        gRecording.dpiY = rows.dpiY();
        gRecording.orientation = rows.orientation();
    }
    // Closed after a failed row too; buffered bytes may fail only here.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace

void installRecordingWriter() {
    registerImageWriter(kRecordingType, &record);
    std::lock_guard lock(gMutex);
    gRecording = {};
    gHook = nullptr;
}

void setRowHook(std::function<void(std::size_t row)> hook) {
    std::lock_guard lock(gMutex);
    gHook = std::move(hook);
}

Recording recording() {
    std::lock_guard lock(gMutex);
    return gRecording;
}

}  // namespace platform::imageio::testing
