/*
 * Manages one on-disk work file per record through a small state machine: created, then named or
 * without a disk, then writing, then reading. The first write opens and truncates the file, later
 * writes append, and the first read closes the stream and reopens it from the start. The status
 * field decides which calls are allowed, while size counts bytes written and then serves as the
 * budget of bytes still to read. Streams are opened through one private opener and closed through
 * one local closer, and failures are reported before an error number is returned.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk";
#define PDF_ERR(kind, ...) FMTLIB_REPORT(kind, "PDF", kSourcePath, __VA_ARGS__)

int status_error(int kind, const char* function, int status) {
    PDF_ERR(kind, "%s() Status error(status = %d).\n", function, status);
    return FMTLIB_PDF_ERR_STATUS;
}

int no_hdd(int kind, const char* function) {
    PDF_ERR(kind, "%s() No HDD Error!!!\n", function);
    return FMTLIB_PDF_ERR_NO_HDD;
}

// Memory exhaustion gets its own number; other errno values collapse into the general stream
// error.
int stream_error(int error) {
    return error == ENOMEM ? FMTLIB_PDF_ERR_STREAM_MEMORY : FMTLIB_PDF_ERR_STREAM;
}

// A short fwrite counts as failure even if some bytes went out. The caller adds to disk->size only
// after a 0 result, so size does not include a failed block.
int write_all(int kind, const char* function, FMTLIBPdfDiskParam* disk, const void* data,
              int32_t length) {
    if (length == 0) return 0;
    if (std::fwrite(data, 1, static_cast<std::size_t>(length), disk->file) !=
        static_cast<std::size_t>(length)) {
        // Taken before reporting, since the report calls could overwrite errno.
        const int error = errno;
        PDF_ERR(kind, "%s() : fwrite() error.\n", function);
        PDF_ERR(kind, "Can't write to \"%s\", errno = %d.\n", disk->path, error);
        return stream_error(error);
    }
    return 0;
}

int seek_error(int kind, const char* function, const FMTLIBPdfDiskParam* disk) {
    const int error = errno;
    PDF_ERR(kind, "%s() : fseek() error.\n", function);
    PDF_ERR(kind, "Can't seek \"%s\", errno = %d.\n", disk->path, error);
    return FMTLIB_PDF_ERR_STREAM;
}

// A work file being written is closed and read back from the start.
int open_for_reading(int kind, const char* function, FMTLIBPdfDiskParam* disk) {
    // Brings the record to READING from any state that has a path. Disk->size is left untouched,
    // so after 16 written bytes the reader starts with a budget of 16.
    switch (disk->status) {
        case FMTLIB_PDF_DISK_NO_HDD:
            return no_hdd(kind, function);
        case FMTLIB_PDF_DISK_WRITING: {
            // The close flushes buffered bytes, which the new read stream would otherwise miss.
            // The status becomes NAMED even when the close fails, because no stream is left by
            // then.
            const int r = FmtLibPdfDiskLocalFclose(kind, disk);
            disk->status = FMTLIB_PDF_DISK_NAMED;
            if (r != 0) return r;
            [[fallthrough]];
        }
        case FMTLIB_PDF_DISK_NAMED: {
            // If this open fails the record stays NAMED, so a later read tries the open again.
            const int r = FmtLibPdfDiskLocalFopen(kind, disk, "rb");
            if (r != 0) return r;
            disk->status = FMTLIB_PDF_DISK_READING;
            return 0;
        }
        case FMTLIB_PDF_DISK_READING:
            return 0;
        default:
            return status_error(kind, function, disk->status);
    }
}

// A read of `count` bytes must stay within what was written through the record.
int count_read(int kind, const char* function, FMTLIBPdfDiskParam* disk, std::size_t count) {
    // The cast needs a size that is not negative; the overflow check in Write and the INT32_MAX
    // limit in measure_file keep it so. With 4 bytes left, a count of 10 is refused and size stays
    // 4.
    if (count > static_cast<std::size_t>(disk->size)) {
        PDF_ERR(kind, "%s() size = %d, ret_cnt = %d.\n", function, disk->size,
                static_cast<int>(count));
        return FMTLIB_PDF_ERR_DATA;
    }
    disk->size -= static_cast<int32_t>(count);
    return static_cast<int>(count);
}

int read_error(int kind, const char* function, const char* call, FMTLIBPdfDiskParam* disk) {
    const int error = errno;
    PDF_ERR(kind, "%s() : %s() error.\n", function, call);
    PDF_ERR(kind, "Can't read \"%s\", errno = %d.\n", disk->path, error);
    return FMTLIB_PDF_ERR_STREAM;
}

// The size of a file just opened for reading; the stream is left at its start.
int measure_file(int kind, FMTLIBPdfDiskParam* disk) {
    // Seeks to the end and takes the position there as the byte count, which becomes the read
    // budget in disk->size.
    if (std::fseek(disk->file, 0, SEEK_END) != 0)
        return seek_error(kind, "FmtLibPdfDiskOpen", disk);
    const long end = std::ftell(disk->file);
    if (end < 0) {
        const int error = errno;
        PDF_ERR(kind, "FmtLibPdfDiskOpen() : ftell() error.\n");
        PDF_ERR(kind, "Can't tell \"%s\", errno = %d.\n", disk->path, error);
        return FMTLIB_PDF_ERR_STREAM;
    }
    // The size field is 32 bits wide, so a longer file is refused instead of being cut by the cast
    // below.
    if (end > INT32_MAX) {
        PDF_ERR(kind, "FmtLibPdfDiskOpen() size over(size = %ld).\n", end);
        return FMTLIB_PDF_ERR_DATA;
    }
    std::rewind(disk->file);
    disk->size = static_cast<int32_t>(end);
    return 0;
}

}  // namespace

extern "C" {

// The record has to come back zeroed: status 0 is CREATED, the only state SetParam accepts, and a
// null file lets End run on a record that never opened a stream.
int FmtLibPdfDiskInit(int kind, FMTLIBPdfDiskParam** disk, FMTLIBPdfAllocator* allocator) {
    if (disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskInit() Data error(disk_point).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    *disk = static_cast<FMTLIBPdfDiskParam*>(fmtlib_pdf_calloc(allocator, sizeof **disk));
    if (*disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskInit() calloc() error(int eID, FMTLIBPdfDiskParam).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    return 0;
}

// The result of the close is dropped here, so a caller that must know whether the last bytes
// reached the file calls FmtLibPdfDiskClose first.
int FmtLibPdfDiskEnd(int kind, FMTLIBPdfDiskParam* disk, FMTLIBPdfAllocator* allocator) {
    if (disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskEnd() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // A stream left open would leak its descriptor; the file itself stays.
    FmtLibPdfDiskLocalFclose(kind, disk);
    fmtlib_pdf_free(allocator, disk);
    return 0;
}

// Works once per record, since it demands CREATED and leaves that state. A null or empty directory
// is not an error here: the record becomes NO_HDD, reads and writes then fail with their own
// number, and Close and Delete succeed with nothing to do.
int FmtLibPdfDiskSetParam(int kind, FMTLIBPdfDiskParam* disk, int instance, const char* dir,
                          const char* name) {
    if (disk == nullptr || name == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskSetParam() Data error(pparam, name).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (disk->status != FMTLIB_PDF_DISK_CREATED) {
        return status_error(kind, "FmtLibPdfDiskSetParam", disk->status);
    }
    if (dir == nullptr || dir[0] == '\0') {
        disk->status = FMTLIB_PDF_DISK_NO_HDD;
        return 0;
    }
    disk->status = FMTLIB_PDF_DISK_NAMED;
    std::size_t dir_length = std::strlen(dir);
    if (dir_length > FMTLIB_PDF_DISK_DIR_MAX) {
        PDF_ERR(kind, "FmtLibPdfDiskSetParam() Data error(path length = %d).\n",
                static_cast<int>(dir_length));
        return FMTLIB_PDF_ERR_DATA;
    }
    // Drops a single trailing slash because one is added below: "/tmp/" and "/tmp" both give
    // "/tmp/0name", while "/tmp//" keeps one of its two. The empty directory was handled above, so
    // the index cannot go below 0.
    if (dir[dir_length - 1] == '/') --dir_length;
    // Room for the longest 32-bit value, "-2147483648", which takes 11 characters and a
    // terminator.
    char number[16];
    const std::size_t digits =
        static_cast<std::size_t>(std::snprintf(number, sizeof number, "%d", instance));
    const std::size_t name_length = std::strlen(name);
    // The extra 1 is the slash, not the terminator; path has one byte beyond
    // FMTLIB_PDF_DISK_PATH_MAX for that.
    const std::size_t full = dir_length + digits + name_length + 1;
    if (full > FMTLIB_PDF_DISK_PATH_MAX) {
        PDF_ERR(kind, "FmtLibPdfDiskSetParam() Full name over(len = %d).\n",
                static_cast<int>(full));
        return FMTLIB_PDF_ERR_DATA;
    }
    // "%s/%d%s" with the directory cut to its length
    char* p = disk->path;
    p = static_cast<char*>(std::memcpy(p, dir, dir_length)) + dir_length;
    *p++ = '/';
    p = static_cast<char*>(std::memcpy(p, number, digits)) + digits;
    // The added byte copies the terminator of name, which ends the whole path.
    std::memcpy(p, name, name_length + 1);
    disk->file = nullptr;
    disk->size = 0;
    return 0;
}

// Opens the file lazily, so even a block of length 0 creates it. Writing again after Close starts
// from NAMED and therefore truncates what was there; once reading has begun, writing is refused
// until the record is closed.
int FmtLibPdfDiskWrite(int kind, FMTLIBPdfDiskParam* disk, const void* data, int32_t length) {
    if (disk == nullptr || data == nullptr || length < 0) {
        PDF_ERR(kind, "FmtLibPdfDiskWrite() Data error(pparam, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    switch (disk->status) {
        case FMTLIB_PDF_DISK_NO_HDD:
            return no_hdd(kind, "FmtLibPdfDiskWrite");
        case FMTLIB_PDF_DISK_NAMED: {
            const int r = FmtLibPdfDiskLocalFopen(kind, disk, "wb");
            // The status is still NAMED here, so a failed open can be retried by the next write.
            if (r != 0) return r;
            disk->size = 0;
            disk->status = FMTLIB_PDF_DISK_WRITING;
            break;
        }
        case FMTLIB_PDF_DISK_WRITING:
            break;
        default:
            return status_error(kind, "FmtLibPdfDiskWrite", disk->status);
    }
    // Compares by subtraction so that the sum cannot overflow: with size at 2147483640, a length
    // of 7 passes and 8 is refused.
    if (length > INT32_MAX - disk->size) {
        PDF_ERR(kind, "FmtLibPdfDiskWrite() Data error(pparam, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const int r = write_all(kind, "FmtLibPdfDiskWrite", disk, data, length);
    if (r != 0) return r;
    disk->size += length;
    return 0;
}

// Patches bytes already written, for values known only later. Disk->size is not changed, so the
// patch must end within the written bytes; a file made longer this way would exceed the budget
// that count_read enforces.
int FmtLibPdfDiskSeekWrite(int kind, FMTLIBPdfDiskParam* disk, long offset, int origin,
                           const void* data, int32_t length) {
    if (disk == nullptr || data == nullptr || length < 0) {
        PDF_ERR(kind, "FmtLibPdfDiskSeekWrite() Data error(pparam, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (disk->status == FMTLIB_PDF_DISK_NO_HDD) return no_hdd(kind, "FmtLibPdfDiskSeekWrite");
    if (disk->status != FMTLIB_PDF_DISK_WRITING) {
        return status_error(kind, "FmtLibPdfDiskSeekWrite", disk->status);
    }
    if (std::fseek(disk->file, offset, origin) != 0) {
        return seek_error(kind, "FmtLibPdfDiskSeekWrite", disk);
    }
    const int r = write_all(kind, "FmtLibPdfDiskSeekWrite", disk, data, length);
    if (r != 0) return r;
    // Write relies on the stream standing at the end; without this seek the next block would
    // overwrite whatever follows the patch.
    if (std::fseek(disk->file, 0, SEEK_END) != 0) {
        return seek_error(kind, "FmtLibPdfDiskSeekWrite", disk);
    }
    return 0;
}

// Returns the number of bytes read, which may be less than length near the end, and 0 once nothing
// is left. A length of 0 still switches the record to READING.
int FmtLibPdfDiskRead(int kind, FMTLIBPdfDiskParam* disk, void* buffer, int32_t length) {
    if (disk == nullptr || buffer == nullptr || length < 0) {
        PDF_ERR(kind, "FmtLibPdfDiskRead() Data error(pparam, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const int r = open_for_reading(kind, "FmtLibPdfDiskRead", disk);
    if (r != 0) return r;
    // After Close or Delete the size is 0, so a read that reopens such a file ends here whatever
    // the file holds.
    if (disk->size == 0) return 0;
    const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(length), disk->file);
    // A short count alone just means the end of the file; only the stream's error flag makes it a
    // failure.
    if (count < static_cast<std::size_t>(length) && std::ferror(disk->file)) {
        return read_error(kind, "FmtLibPdfDiskRead", "fread", disk);
    }
    return count_read(kind, "FmtLibPdfDiskRead", disk, count);
}

// Copies up to and including the line feed and terminates the buffer. The minimum size of 2 leaves
// room for one character and the terminator.
int FmtLibPdfDiskReadLine(int kind, FMTLIBPdfDiskParam* disk, char* buffer, int32_t size) {
    if (disk == nullptr || buffer == nullptr || size < 2) {
        PDF_ERR(kind, "FmtLibPdfDiskReadLine() Data error(pparam, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const int r = open_for_reading(kind, "FmtLibPdfDiskReadLine", disk);
    if (r != 0) return r;
    if (disk->size == 0) return 0;
    std::size_t count = 0;
    int c = 0;
    // Room is tested before getc, so no character is taken from the stream without a place to put
    // it. A size of 8 accepts at most 7 characters, line feed included.
    while (count + 1 < static_cast<std::size_t>(size) && (c = std::getc(disk->file)) != EOF) {
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[count] = '\0';
    if (c == EOF && std::ferror(disk->file)) {
        return read_error(kind, "FmtLibPdfDiskReadLine", "fgets", disk);
    }
    if (count == 0) return 0;
    // Reached both when the line is longer than the buffer and when the file ends without a line
    // feed. The characters taken are not put back, so the next call goes on after them.
    if (buffer[count - 1] != '\n') {
        PDF_ERR(kind, "FmtLibPdfDiskReadLine() not find a newline.\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    return count_read(kind, "FmtLibPdfDiskReadLine", disk, count);
}

// Replaces the record's path with a file made elsewhere. The record must have been named first:
// CREATED and NO_HDD are refused. From then on GetFilePath and Delete refer to the new file, and
// the previous one stays on disk.
int FmtLibPdfDiskOpen(int kind, FMTLIBPdfDiskParam* disk, const char* path) {
    if (disk == nullptr || path == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskOpen() Data error(pparam, path).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (disk->status == FMTLIB_PDF_DISK_WRITING || disk->status == FMTLIB_PDF_DISK_READING) {
        FmtLibPdfDiskLocalFclose(kind, disk);
    } else if (disk->status != FMTLIB_PDF_DISK_NAMED) {
        return status_error(kind, "FmtLibPdfDiskOpen", disk->status);
    }
    // Without an open stream the record is named and closed.
    disk->status = FMTLIB_PDF_DISK_NAMED;
    const std::size_t length = std::strlen(path);
    if (length > FMTLIB_PDF_DISK_PATH_MAX) {
        PDF_ERR(kind, "FmtLibPdfDiskOpen() Full name over(len = %d).\n", static_cast<int>(length));
        return FMTLIB_PDF_ERR_DATA;
    }
    std::memcpy(disk->path, path, length + 1);
    disk->size = 0;
    int r = FmtLibPdfDiskLocalFopen(kind, disk, "rb");
    if (r != 0) return r;
    r = measure_file(kind, disk);
    // Closing here keeps the rule that a NAMED record has no open stream; READING is set only
    // after the size is known.
    if (r != 0) {
        FmtLibPdfDiskLocalFclose(kind, disk);
        return r;
    }
    disk->status = FMTLIB_PDF_DISK_READING;
    return 0;
}

// Gives bytes written while writing and bytes still unread while reading. A NAMED record reports 0
// even if its file exists, as the file system is not asked.
int FmtLibPdfDiskGetSize(int kind, FMTLIBPdfDiskParam* disk, int32_t* size) {
    if (disk == nullptr || size == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskGetSize() Data error(pparam, size).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    switch (disk->status) {
        case FMTLIB_PDF_DISK_WRITING:
        case FMTLIB_PDF_DISK_READING:
            *size = disk->size;
            return 0;
        case FMTLIB_PDF_DISK_NAMED:
            *size = 0;
            return 0;
        case FMTLIB_PDF_DISK_NO_HDD:
            return no_hdd(kind, "FmtLibPdfDiskGetSize");
        default:
            return status_error(kind, "FmtLibPdfDiskGetSize", disk->status);
    }
}

int FmtLibPdfDiskClose(int kind, FMTLIBPdfDiskParam* disk) {
    if (disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskClose() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    switch (disk->status) {
        case FMTLIB_PDF_DISK_NO_HDD:
        case FMTLIB_PDF_DISK_NAMED:
            return 0;
        case FMTLIB_PDF_DISK_WRITING:
        case FMTLIB_PDF_DISK_READING:
            // State and size are reset before the close, so the record is NAMED even if the close
            // fails.
            disk->status = FMTLIB_PDF_DISK_NAMED;
            disk->size = 0;
            // A failed close of a written file means lost bytes: report it.
            return FmtLibPdfDiskLocalFclose(kind, disk);
        default:
            return status_error(kind, "FmtLibPdfDiskClose", disk->status);
    }
}

// The pointer leads into the record itself: it is valid until End, and Open changes the text
// behind it.
const char* FmtLibPdfDiskGetFilePath(int kind, FMTLIBPdfDiskParam* disk) {
    if (disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskGetFilePath() Data error(pparam).\n");
        return nullptr;
    }
    // The range test depends on NAMED, WRITING and READING being consecutive values, 2 to 4.
    if (disk->status < FMTLIB_PDF_DISK_NAMED || disk->status > FMTLIB_PDF_DISK_READING) {
        status_error(kind, "FmtLibPdfDiskGetFilePath", disk->status);
        return nullptr;
    }
    return disk->path;
}

int FmtLibPdfDiskDelete(int kind, FMTLIBPdfDiskParam* disk) {
    if (disk == nullptr) {
        PDF_ERR(kind, "FmtLibPdfDiskDelete() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    switch (disk->status) {
        case FMTLIB_PDF_DISK_NO_HDD:
            return 0;
        case FMTLIB_PDF_DISK_NAMED:
        case FMTLIB_PDF_DISK_WRITING:
        case FMTLIB_PDF_DISK_READING:
            disk->status = FMTLIB_PDF_DISK_NAMED;
            // The result is ignored because the bytes being flushed are about to be removed. The
            // path survives, so the record can be written again.
            FmtLibPdfDiskLocalFclose(kind, disk);
            disk->size = 0;
            std::remove(disk->path);  // a missing file is no error
            return 0;
        default:
            return status_error(kind, "FmtLibPdfDiskDelete", disk->status);
    }
}

FILE* FmtLibPdfDiskOpenPrivate(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = std::strcmp(mode, "w+b") == 0;
    const bool writing = update || std::strcmp(mode, "wb") == 0;
    // Only the three exact spellings pass, since access and flags below are derived from them; "r"
    // or "wb+" gives EINVAL.
    if (!writing && std::strcmp(mode, "rb") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int access = update ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link; links among
    // the directories before it are still followed. O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    const int flags = access | (writing ? O_CREAT | O_TRUNC : 0) | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path, flags, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    // An existing file keeps its mode through O_TRUNC: work data is the owner's only.
    FILE* file = !writing || ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? ::fdopen(fd, mode) : nullptr;
    if (file == nullptr) {
        // Keeps the errno of the failed fchmod or fdopen for the caller, as close may set its own.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// Stores the stream but leaves status to the caller. It overwrites disk->file, so any earlier
// stream must be closed first. "w+b" is refused here, though the private opener takes it, because
// a record either writes or reads.
int FmtLibPdfDiskLocalFopen(int kind, FMTLIBPdfDiskParam* disk, const char* mode) {
    if (disk == nullptr || mode == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (std::strcmp(mode, "wb") != 0 && std::strcmp(mode, "rb") != 0) return FMTLIB_PDF_ERR_DATA;
    FILE* file = FmtLibPdfDiskOpenPrivate(disk->path, mode);
    if (file == nullptr) {
        const int error = errno;
        PDF_ERR(kind, "FmtLibPdfDiskLocalFopen() : fopen() error.\n");
        PDF_ERR(kind, "Can't open \"%s\", errno = %d.\n", disk->path, error);
        return stream_error(error);
    }
    disk->file = file;
    return 0;
}

int FmtLibPdfDiskLocalFclose(int kind, FMTLIBPdfDiskParam* disk) {
    if (disk == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (disk->file == nullptr) return 0;
    FILE* file = disk->file;
    // Cleared before fclose because the stream is unusable afterwards even if fclose fails; a
    // second call then finds null and returns 0.
    disk->file = nullptr;
    if (std::fclose(file) != 0) {
        PDF_ERR(kind, "errno = %d\n", errno);
        return FMTLIB_PDF_ERR_STREAM;
    }
    return 0;
}

}  // extern "C"
