/*
 * Reads and writes binary PNM and PAM pictures, whole or in pieces. parse_head turns a header into
 * size, depth and tone; read_pnm then hands the file's bytes to take_samples, while
 * PnmStream::open seeks to the samples and next() delivers them block by block. Both paths give
 * 16-bit samples in host order over the full range of their bits, but only take_samples can
 * rescale, so the stream declines other maxvals. For output, ImageFile chooses the header and the
 * byte changes and writes through FileOut. Callers use put() for each piece and then finish(); an
 * ImageFile destroyed before that discards its output.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "tools/kel-image/Image.h"

namespace kel_image {

namespace {

// Reads the next header number, skipping white space and comments.
bool header_number(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::uint64_t& value) {
    // A comment runs from # up to its newline, which the next round skips as white space, so
    // blanks and comment lines may come in any mix before the number.
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') {
                ++at;
            }
        } else if (std::isspace(bytes[at]) != 0) {
            ++at;
        } else {
            break;
        }
    }
    if (at >= bytes.size() || std::isdigit(bytes[at]) == 0) {
        return false;
    }
    value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at]) != 0) {
        // The limit is tested after every digit, so value is at most 0xFFFFFFFF before the next
        // step and the multiplication cannot overflow 64 bits. On success, at rests on the first
        // byte after the digits, which callers inspect.
        value = value * 10 + (bytes[at++] - '0');
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    return true;
}

// The result is false in every case, so callers can return it directly or put it behind an || as
// their failure branch.
bool fail(const std::string& path, const char* why) {
    // The reader serves several tools: the message names the one running.
    std::cerr << program_invocation_short_name << ": " << path << ": " << why << "\n";
    return false;
}

bool host_is_little_endian() {
    const std::uint16_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// n bytes of 16-bit samples from one byte order to the other; an odd last byte is copied.
void swap_16bit(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
    // The first byte of a pair is saved before to[i] is written, so from and to may be the same
    // buffer, as they are for the in-place callers.
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const std::uint8_t first = from[i];
        to[i] = from[i + 1];
        to[i + 1] = first;
    }
    if (i < n) {
        to[i] = from[i];
    }
}

// 16-bit samples between the file's big-endian order and host order (the same swap).
void swap_16bit(std::vector<std::uint8_t>& samples) {
    if (!host_is_little_endian()) {
        return;
    }
    swap_16bit(samples.data(), samples.data(), samples.size());
}

// Samples of another maxval than 255 or 65535 stretched to the full range of their bits, so that
// a maxval 1 page stays black and white; a sample above the maxval is refused.
bool scale_to_full_range(const std::string& path, std::uint64_t maxval, Image& image) {
    const std::uint64_t full = image.bits == 16 ? 65535 : 255;
    if (image.bits == 1 || maxval == full) {
        return true;
    }
    const auto scale = [&](std::uint64_t sample, std::uint64_t& scaled) {
        if (sample > maxval) {
            return false;
        }
        // Adding half of maxval rounds to the nearest value: for maxval 15, sample 7 becomes (7 *
        // 255 + 7) / 15 = 119, and for maxval 1, sample 1 becomes 255. The product is at most
        // 65535 * 65535, well within 64 bits.
        scaled = (sample * full + maxval / 2) / maxval;
        return true;
    };
    std::uint64_t scaled = 0;
    if (image.bits == 8) {
        for (std::uint8_t& sample : image.samples) {
            if (!scale(sample, scaled)) {
                return fail(path, "PNM sample above its maxval");
            }
            sample = static_cast<std::uint8_t>(scaled);
        }
        return true;
    }
    // These samples must already be in host order, so take_samples swaps before it scales. memcpy
    // moves them because the buffer is one of bytes, not of 16-bit objects.
    for (std::size_t i = 0; i + 1 < image.samples.size(); i += 2) {
        std::uint16_t sample = 0;
        std::memcpy(&sample, &image.samples[i], 2);
        if (!scale(sample, scaled)) {
            return fail(path, "PNM sample above its maxval");
        }
        sample = static_cast<std::uint16_t>(scaled);
        std::memcpy(&image.samples[i], &sample, 2);
    }
    return true;
}

// The samples after a header ending at `at`, 16-bit ones turned to host order, scaled from
// maxval to the full range of their bits. The file's bytes become the samples in place.
bool take_samples(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t at,
                  std::uint64_t maxval, Image& image) {
    // The product can wrap for a huge header; dividing it by the height again shows that. The
    // parsers have refused a height of 0, so the division is defined.
    const std::uint64_t plane = image.row_bytes() * image.height;
    if (plane / image.height != image.row_bytes() || bytes.size() - at < plane) {
        return fail(path, "PNM data shorter than its header says");
    }
    // Shifts the samples down over the header, then cuts whatever follows the picture, so the file
    // never needs a second buffer of its size.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(at));
    bytes.resize(plane);
    image.samples = std::move(bytes);
    if (image.bits == 16) {
        swap_16bit(image.samples);
    }
    return scale_to_full_range(path, maxval, image);
}

// One header line of a PAM: a keyword and its value, comments and blank lines skipped.
bool pam_line(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::string& key,
              std::string& value) {
    while (at < bytes.size()) {
        const std::size_t end =
            std::find(bytes.begin() + static_cast<long>(at), bytes.end(), std::uint8_t{'\n'}) -
            bytes.begin();
        // A line counts only with its newline, so a header cut off in mid-line ends the parse with
        // false.
        if (end == bytes.size()) {
            return false;
        }
        std::string line(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(end));
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const std::size_t key_end = line.find_first_of(" \t\r", first);
        key =
            line.substr(first, key_end == std::string::npos ? std::string::npos : key_end - first);
        const std::size_t value_at = key_end == std::string::npos
                                         ? std::string::npos
                                         : line.find_first_not_of(" \t", key_end);
        value = value_at == std::string::npos ? "" : line.substr(value_at);
        // Trims trailing white space, such as the carriage return of a CRLF line, because
        // pam_number and the TUPLTYPE comparison need the exact text.
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())) != 0) {
            value.pop_back();
        }
        return true;
    }
    return false;
}

// The number must fill the whole text and lie in 1 to limit: for "12 8" the scan stops at the
// blank and the value is refused. As 0 never passes, parse_pam can use 0 for a field it has not
// seen.
bool pam_number(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    std::size_t at = 0;
    const std::vector<std::uint8_t> digits(text.begin(), text.end());
    return header_number(digits, at, value) && at == digits.size() && value != 0 && value <= limit;
}

// Both tables are indexed by channel count minus one and must stay in step. The empty name for two
// channels makes the writer leave out TUPLTYPE and the reader refuse a named one.
constexpr Tone pam_tones[] = {Tone::gray, Tone::unknown, Tone::rgb, Tone::cmyk};
constexpr const char* pam_tuple_types[] = {"GRAYSCALE", "", "RGB", "CMYK"};

// Where a header ends and the samples' maxval.
struct Head {
    std::size_t at = 0;
    std::uint64_t maxval = 0;
};

// A refusal of the header, said only when there is a path to say it of.
bool refuse(const std::string* path, const char* why) {
    return path != nullptr ? fail(*path, why) : false;
}

bool parse_pam(const std::string* path, const std::vector<std::uint8_t>& bytes, Image& image,
               Head& head) {
    // Starts behind "P7" and its newline, the three bytes parse_head has already matched.
    std::size_t at = 3;
    std::uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    std::string tuple_type;
    std::string key, value;
    bool ended = false;
    // ended is tested before pam_line is called: after ENDHDR, at points to the first sample byte,
    // and another call would consume samples as header text.
    while (!ended && pam_line(bytes, at, key, value)) {
        bool ok = true;
        if (key == "WIDTH") {
            ok = pam_number(value, 0xFFFFFFFFu, width);
        } else if (key == "HEIGHT") {
            ok = pam_number(value, 0xFFFFFFFFu, height);
        } else if (key == "DEPTH") {
            ok = pam_number(value, 4, depth);
        } else if (key == "MAXVAL") {
            ok = pam_number(value, 65535, maxval);
        } else if (key == "TUPLTYPE") {
            tuple_type = value;
        } else if (key == "ENDHDR") {
            ended = true;
        } else {
            ok = false;
        }
        if (!ok) {
            return refuse(path, "malformed or unsupported PAM header line");
        }
    }
    if (!ended || width == 0 || height == 0 || depth == 0 || maxval == 0) {
        return refuse(path, "PAM header without WIDTH, HEIGHT, DEPTH (1 to 4), MAXVAL or ENDHDR");
    }
    if (!tuple_type.empty() && tuple_type != pam_tuple_types[depth - 1]) {
        return refuse(path, "PAM TUPLTYPE must be GRAYSCALE, RGB or CMYK for its depth");
    }
    // The image is filled in only once all checks have passed, so a refused PAM header leaves it
    // as it was. A maxval of 255 still gives 8 bits, 256 gives 16.
    image.width = width;
    image.height = height;
    image.channels = static_cast<unsigned>(depth);
    image.bits = maxval > 255 ? 16 : 8;
    image.tone = pam_tones[depth - 1];
    head = Head{at, maxval};
    return true;
}

// A null path makes every refusal silent. Unlike the PAM branch, the other formats write width and
// height straight into image, which may therefore be changed even when the result is false.
bool parse_head(const std::string* path, const std::vector<std::uint8_t>& bytes, Image& image,
                Head& head) {
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] == '7' && bytes[2] == '\n') {
        return parse_pam(path, bytes, image, head);
    }
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] < '4' || bytes[1] > '6')) {
        return refuse(path, "not a binary PNM (P4, P5, P6 or P7)");
    }
    const char kind = static_cast<char>(bytes[1]);
    std::size_t at = 2;
    // P4 has no maxval field, so this 1 stays and passes the range test below.
    std::uint64_t maxval = 1;
    if (!header_number(bytes, at, image.width) || !header_number(bytes, at, image.height) ||
        (kind != '4' && !header_number(bytes, at, maxval))) {
        return refuse(path, "malformed PNM header");
    }
    if (image.width == 0 || image.height == 0 || maxval == 0 || maxval > 65535 ||
        at >= bytes.size() || std::isspace(bytes[at]) == 0) {
        return refuse(path, "unsupported PNM header");
    }
    // Exactly one white-space byte ends the header. Skipping more would swallow samples whose
    // values happen to look like blanks.
    ++at;
    image.channels = kind == '6' ? 3 : 1;
    image.bits = kind == '4' ? 1 : maxval > 255 ? 16 : 8;
    // A 1 bit in a PBM is black, so its bits are kept as stored and labelled gray_reverse instead
    // of being inverted.
    image.tone = kind == '4' ? Tone::gray_reverse : kind == '6' ? Tone::rgb : Tone::gray;
    head = Head{at, maxval};
    return true;
}

bool ends_with(const std::string& path, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
}

// The PNM or PAM header of an image of 8- or 16-bit samples.
std::string pnm_head(const Image& image, bool pam) {
    // The maxval written is the full range of the depth, which matches how samples are held in
    // memory, so reading the file back needs no scaling.
    const std::string maxval = image.bits == 16 ? "65535" : "255";
    const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
    if (!pam) {
        return (image.channels == 1 ? "P5\n" : "P6\n") + size + "\n" + maxval + "\n";
    }
    std::string head = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
                       std::to_string(image.height) + "\nDEPTH " + std::to_string(image.channels) +
                       "\nMAXVAL " + maxval + "\n";
    const std::string tuple_type = pam_tuple_types[image.channels - 1];
    if (!tuple_type.empty()) {
        head += "TUPLTYPE " + tuple_type + "\n";
    }
    return head + "ENDHDR\n";
}

// n bytes from the descriptor, fewer only at its end (got says how many); false on an error.
bool read_fully(int fd, std::uint8_t* to, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        // One read may return fewer bytes than asked, on a pipe for instance, so the loop goes on
        // until n bytes or the end. An interrupted call is repeated, and each request is capped at
        // 1 GiB.
        const ssize_t done = ::read(fd, to + got, std::min(n - got, std::size_t{1} << 30));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return done == 0;
        }
        got += static_cast<std::size_t>(done);
    }
    return true;
}

// Everything the descriptor still gives, in large reads; a regular file is sized once by its
// length (one byte more, so that a file grown since is still read to its end).
bool read_all(int fd, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t step = std::size_t{1} << 20;
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    try {
        // A regular file of 1000 bytes gets a buffer of 1001: the read stops at 1000, the spare
        // byte shows that the end was reached, and nothing is reallocated. Other inputs start at 1
        // MiB.
        bytes.resize(sized ? static_cast<std::size_t>(info.st_size) + 1 : step);
        std::size_t got = 0;
        for (;;) {
            std::size_t more = 0;
            if (!read_fully(fd, bytes.data() + got, bytes.size() - got, more)) {
                return false;
            }
            got += more;
            if (got < bytes.size()) {
                break;
            }
            // A full buffer may mean there is more, so it doubles and reading continues behind the
            // bytes already held.
            bytes.resize(bytes.size() * 2);
        }
        bytes.resize(got);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// A file being written: the bytes go straight out, no copy of them is kept. A regular file (or a
// new one) is written as a hidden part file beside it and takes its name only once complete, so a
// failed run leaves whatever was there before; a device or pipe is written in place.
class FileOut {
public:
    explicit FileOut(const std::string& path) : path_(path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        } else {
            const std::size_t slash = path.rfind('/');
            const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
            // For "dir/a.pgm" the template is "dir/.a.pgm.partXXXXXX". It lies in the target's own
            // directory because rename() does not work across file systems.
            part_ = path.substr(0, name) + "." + path.substr(name) + ".partXXXXXX";
            fd_ = ::mkostemp(part_.data(), O_CLOEXEC);
            // mkostemp creates the file for its owner alone; this gives it the permissions an
            // ordinary newly created file would have.
            if (fd_ < 0 || ::fchmod(fd_, 0666 & ~creation_mask()) != 0) {
                abandon();
            }
        }
        ok_ = fd_ >= 0;
    }
    FileOut(const FileOut&) = delete;
    FileOut& operator=(const FileOut&) = delete;
    ~FileOut() { abandon(); }

    void write(const std::uint8_t* data, std::size_t n) {
        // Handles partial writes by advancing past what was taken. After an error ok_ stays false
        // and later calls do nothing, so callers may write several times and check once.
        while (ok_ && n > 0) {
            const ssize_t done = ::write(fd_, data, std::min(n, std::size_t{1} << 30));
            if (done < 0 && errno == EINTR) {
                continue;
            }
            ok_ = done > 0;
            data += ok_ ? done : 0;
            n -= ok_ ? static_cast<std::size_t>(done) : 0;
        }
    }
    // The n bytes as change(from, to, size, offset) makes them, through a scratch block.
    template <class Change>
    void write_changed(const std::uint8_t* samples, std::size_t n, Change change) {
        // The block either holds all n bytes or is 1 MiB, an even size, so a cut between blocks
        // never splits a 16-bit sample. The offset passed to change counts from the start of this
        // call.
        if (block_.size() < std::min(n, std::size_t{1} << 20)) {
            block_.resize(std::min(n, std::size_t{1} << 20));
        }
        for (std::size_t at = 0; ok_ && at < n; at += block_.size()) {
            const std::size_t size = std::min(block_.size(), n - at);
            change(samples + at, block_.data(), size, at);
            write(block_.data(), size);
        }
    }
    bool good() const { return ok_; }
    // Closes the file and gives the part file its name; false (and nothing renamed) on failure.
    bool close() {
        // fd_ is cleared before closing so that abandon() cannot close the same descriptor again.
        // An earlier write error keeps ok_ false and so prevents the rename.
        const int fd = fd_;
        fd_ = -1;
        ok_ = ::close(fd) == 0 && ok_;
        if (ok_ && !part_.empty()) {
            ok_ = ::rename(part_.c_str(), path_.c_str()) == 0;
        }
        // The result is saved because abandon() sets ok_ to false. Clearing part_ after a
        // successful rename keeps abandon() from unlinking that name.
        const bool closed = ok_;
        if (closed) {
            part_.clear();
        }
        abandon();
        return closed;
    }
    // Drops what was written: the part file goes, the target stays as it was.
    void abandon() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // part_ is empty for a device or pipe and after a successful close, so nothing is unlinked
        // then; bytes already sent to a device stay sent.
        if (!part_.empty()) {
            ::unlink(part_.c_str());
            part_.clear();
        }
        ok_ = false;
    }

private:
    static mode_t creation_mask() {
        // umask() can report the mask only by replacing it, so the old value is put back at once.
        // The static runs this a single time; later changes of the mask are not seen.
        static const mode_t mask = [] {
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }();
        return mask;
    }

    std::string path_;
    std::string part_;
    int fd_ = -1;
    bool ok_ = false;
    std::vector<std::uint8_t> block_;
};

namespace {

// A gray image's bits inverted for PBM (1 is black there, white in gray); padding stays 0.
void invert_bilevel(const std::uint8_t* from, std::uint8_t* to, std::size_t n, std::uint64_t offset,
                    std::uint64_t row, std::uint8_t keep) {
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = static_cast<std::uint8_t>(~from[i]);
    }
    // The last byte of every row that ends within this piece.
    for (std::uint64_t end = (offset / row + 1) * row; end <= offset + n; end += row) {
        to[end - 1 - offset] &= keep;
    }
}

}  // namespace

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(path, "cannot open");
    }
    // The descriptor is closed before the result is looked at, so it is released on failure too.
    const bool read = read_all(fd, bytes);
    ::close(fd);
    return read || fail(path, "cannot read");
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // A failed open or write is not tested here: it leaves ok_ false, and close() then returns
    // false.
    FileOut out(path);
    out.write(bytes.data(), bytes.size());
    return out.close() || fail(path, "cannot write");
}

bool read_pnm(const std::string& path, Image& image) {
    std::vector<std::uint8_t> bytes;
    Head head;
    return read_file(path, bytes) && parse_head(&path, bytes, image, head) &&
           take_samples(path, bytes, head.at, head.maxval, image);
}

PnmStream::~PnmStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Every false from here comes without a message. The image may by then hold values from the
// header, and the descriptor stays open until the destructor runs.
bool PnmStream::open(const std::string& path, Image& image) {
    constexpr std::size_t first_block = std::size_t{1} << 16;
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // The length must be known in advance and the position movable, so pipes and devices are
    // declined.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // The header has to end within the first 64 KiB; a longer one fails to parse here, though
    // read_pnm, which parses the whole file, has no such limit.
    std::vector<std::uint8_t> first(std::min<std::uint64_t>(size, first_block));
    std::size_t got = 0;
    if (!read_fully(fd_, first.data(), first.size(), got) || got != first.size()) {
        return false;
    }
    Head head;
    if (!parse_head(nullptr, first, image, head)) {
        return false;
    }
    const std::uint64_t full = image.bits == 16 ? 65535 : 255;
    const std::uint64_t plane = image.row_bytes() * image.height;
    // Takes only samples that need at most a byte swap, as any other maxval would call for
    // scaling. The seek is needed because the first block was read past the header.
    if ((image.bits != 1 && head.maxval != full) || plane / image.height != image.row_bytes() ||
        size - head.at < plane ||
        ::lseek(fd_, static_cast<off_t>(head.at), SEEK_SET) != static_cast<off_t>(head.at)) {
        return false;
    }
    left_ = plane;
    swap_ = image.bits == 16 && host_is_little_endian();
    return true;
}

bool PnmStream::next(const std::uint8_t*& data, std::size_t& n) {
    if (left_ == 0 || failed_) {
        return false;
    }
    // Blocks are at most 1 MiB, an even size, so a 16-bit sample is not split between two of them.
    // The data handed out lives in block_ and is overwritten by the next call.
    block_.resize(std::min<std::uint64_t>(left_, std::size_t{1} << 20));
    std::size_t got = 0;
    const bool read = read_fully(fd_, block_.data(), block_.size(), got);
    if (!read || got != block_.size()) {
        // Remembers the failure so that later calls return false without a second message. As the
        // end of the samples also gives false, the result alone does not tell the two apart.
        failed_ = true;
        return fail(path_, read ? "PNM data shorter than its header says" : "cannot read");
    }
    if (swap_) {
        swap_16bit(block_.data(), block_.data(), block_.size());
    }
    left_ -= block_.size();
    data = block_.data();
    n = block_.size();
    return true;
}

ImageFile::ImageFile(const std::string& path, const Image& layout)
    : path_(path), layout_(layout), raw_(ends_with(path, ".raw")) {
    layout_.samples.clear();
    const bool bilevel = layout.bits == 1 && layout.channels == 1;
    const bool whole = layout.bits == 8 || layout.bits == 16;
    // Two or four channels get a PAM header whatever the file is called, since P5 and P6 hold only
    // one or three; a name ending in .pam asks for it at one or three as well.
    const bool pam = whole && layout.channels >= 1 && layout.channels <= 4 &&
                     (ends_with(path, ".pam") || layout.channels == 2 || layout.channels == 4);
    const bool pnm = whole && (layout.channels == 1 || layout.channels == 3);
    // Leaves head_ empty and both changes off, so raw output is the bare samples in host order.
    if (raw_ || (!bilevel && !pam && !pnm)) {
        return;
    }
    head_ = bilevel
                ? "P4\n" + std::to_string(layout.width) + " " + std::to_string(layout.height) + "\n"
                : pnm_head(layout, pam);
    swap_ = layout.bits == 16 && host_is_little_endian();
    invert_ = bilevel && layout.tone == Tone::gray;
}

ImageFile::~ImageFile() {
    if (out_ != nullptr && !finished_) {
        discard();
    }
}

bool ImageFile::samples_fill(std::uint64_t total) const {
    const std::uint64_t row = layout_.row_bytes();
    // Divides rather than multiplying row by height, which could wrap: 600 bytes in rows of 200
    // fill a height of 3, while 601 leave a remainder and do not.
    return layout_.height != 0 && row != 0 && total / row == layout_.height && total % row == 0;
}

bool ImageFile::put(const std::uint8_t* samples, std::size_t n) {
    // The file is created by the first piece, not by the constructor, so a run that fails before
    // producing samples leaves nothing on disk. With swap_ set, each piece must hold whole 16-bit
    // samples.
    if (out_ == nullptr) {
        out_ = std::make_unique<FileOut>(path_);
        out_->write(reinterpret_cast<const std::uint8_t*>(head_.data()), head_.size());
    }
    if (swap_) {
        out_->write_changed(samples, n,
                            [](const std::uint8_t* from, std::uint8_t* to, std::size_t size,
                               std::uint64_t) { swap_16bit(from, to, size); });
    } else if (invert_) {
        const std::uint64_t row = layout_.row_bytes();
        const unsigned tail = layout_.width % 8;
        // Mask for the used bits of a row's last byte: width 10 leaves a tail of 2, and 0xFF << 6
        // cut to a byte is 0xC0, the top two bits.
        const auto keep = static_cast<std::uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
        out_->write_changed(samples, n,
                            [this, row, keep](const std::uint8_t* from, std::uint8_t* to,
                                              std::size_t size, std::uint64_t offset) {
                                invert_bilevel(from, to, size, put_ + offset, row, keep);
                            });
    } else {
        out_->write(samples, n);
    }
    // Advanced only after the piece is written, because the inversion adds put_ to its offset
    // within the piece to find where rows end in the whole image.
    put_ += n;
    return out_->good() || fail(path_, "cannot write");
}

bool ImageFile::finish() {
    // With no piece put so far, an empty one creates the file and writes its header.
    if (out_ == nullptr && !put(nullptr, 0)) {
        return false;
    }
    finished_ = true;
    if (!out_->close()) {
        discard();
        return fail(path_, "cannot write");
    }
    return true;
}

void ImageFile::discard() {
    if (out_ == nullptr) {
        return;
    }
    // Marks the file as dealt with so that the destructor does not discard it again. out_ stays
    // set, so a later put() fails instead of starting a new file.
    finished_ = true;
    out_->abandon();
}

bool write_image(const std::string& path, const Image& image) {
    ImageFile file(path, image);
    if (!file.raw()) {
        // A header the samples do not fill would stand for a picture that was never decoded.
        if (!file.samples_fill(image.samples.size())) {
            return fail(path, "the samples do not fill the image");
        }
        if (!file.writable()) {
            return fail(path,
                        "PNM holds 1-bit gray, 8/16-bit gray or RGB only, PAM 8/16 bits of 1 to 4 "
                        "channels; use OUT.raw");
        }
    }
    // If put() fails, finish() is skipped and the destructor of file discards the partial output.
    return file.put(image.samples.data(), image.samples.size()) && file.finish();
}

}  // namespace kel_image
