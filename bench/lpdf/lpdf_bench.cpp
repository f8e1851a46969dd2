// The linearized PDF writer driven through its entry points as the write storage drives them,
// 100 and 1,000 A4 300-dpi colour JPEG pages written into memory (the blocks are counted and
// dropped, as the storage hands them on); beside libqpdf linearizing the plain writer's PDF of
// the same pages from memory into memory. Each run is a child process: wall time and its peak
// resident size. The 100-page outputs of both are checked by qpdf --check-linearization.
// Only the shared-pointer interfaces of libqpdf are used.
#define POINTERHOLDER_TRANSITION 4
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

#include "bench/common/bench_scanned_jpeg.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 2480, kHeight = 3508;

struct Run {
    double seconds = 0;
    long peak_kib = 0;
    std::uint64_t bytes = 0;
    bool ok = false;
};

std::string work_dir() {
    char path[] = "/tmp/lpdf_bench_XXXXXX";
    return mkdtemp(path) != nullptr ? path : "/tmp";
}

void save(const std::string& path, const std::uint8_t* d, std::size_t n) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
}

// Our writer: the file's blocks counted (and kept in `keep` when named).
std::uint64_t linearized(const Bytes& jpeg, int pages, const std::string& keep) {
    const std::string dir = work_dir();
    std::uint64_t total = 0;
    {
        fmtlib_testing::LpdfCallDriver driver(dir, [&](const std::uint8_t* d, std::uint32_t n) {
            total += n;
            if (!keep.empty()) save(keep, d, n);
        });
        // One page in memory, handed over for every page, as a scanner delivers them.
        fmtlib_testing::LpdfInputPage page;
        page.param.compression = 7;
        page.param.colorSpace = 2;
        page.param.width = kWidth;
        page.param.height = kHeight;
        page.param.xres = page.param.yres = 300;
        page.data = jpeg;
        const auto next = [&](std::size_t) -> fmtlib_testing::LpdfInputPage& {
            page.image_count = 1;
            return page;
        };
        const FileParam file = fmtlib_testing::lpdf_file_param(static_cast<std::uint32_t>(pages));
        if (driver.write(file, static_cast<std::size_t>(pages), next) != 0) total = 0;
    }
    rmdir(dir.c_str());
    return total;
}

// The plain writer's file of the same pages, in memory.
Bytes plain_pdf(const Bytes& jpeg, int pages) {
    const std::string dir = work_dir();
    Bytes out;
    {
        fmtlib_testing::PdfCallDriver driver(
            dir, [&](const std::uint8_t* d, std::uint32_t n) { out.insert(out.end(), d, d + n); });
        FMTLIBPdfPageParam p{};
        p.width = kWidth;
        p.height = kHeight;
        p.channels = 3;
        p.bits = 8;
        p.color = 2;
        p.comp = 7;
        p.x_resolution = p.y_resolution = 300;
        std::uint32_t r = driver.ok() ? driver.start_file("lpdf_bench") : FMTLIB_PDF_RESULT_MEMORY;
        for (int i = 0; i < pages && r < FMTLIB_PDF_RESULT_ERROR; ++i) r = driver.add_page(p, jpeg);
        if (r < FMTLIB_PDF_RESULT_ERROR) r = driver.end_file();
        if (r >= FMTLIB_PDF_RESULT_ERROR) out.clear();
    }
    rmdir(dir.c_str());
    return out;
}

std::uint64_t qpdf_linearized(const Bytes& plain, const std::string& keep) {
    QPDF pdf;
    pdf.processMemoryFile("plain", reinterpret_cast<const char*>(plain.data()), plain.size());
    QPDFWriter w(pdf);
    w.setOutputMemory();
    w.setLinearization(true);
    w.write();
    std::shared_ptr<Buffer> out = w.getBufferSharedPointer();
    if (!keep.empty()) save(keep, out->getBuffer(), out->getSize());
    return out->getSize();
}

// Runs `work` in a child: its wall time, its bytes and the child's peak resident size.
template <typename Work>
Run in_child(Work work) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fd[0]);
        Run r;
        const auto start = std::chrono::steady_clock::now();
        r.bytes = work();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.ok = r.bytes > 0;
        const ssize_t n = write(pipe_fd[1], &r, sizeof r);
        _exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(pipe_fd[1]);
    Run r;
    if (read(pipe_fd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r.ok = false;
    close(pipe_fd[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    r.peak_kib = usage.ru_maxrss;
    return r;
}

bool passes(const std::string& path) {
    const std::string command = "qpdf --check-linearization " + path + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
    const Bytes jpeg = bench::scanned_colour_jpeg(kWidth, kHeight);
    std::printf("A4 300-dpi colour JPEG page: %zu bytes\n", jpeg.size());
    std::printf("%-6s %-22s %10s %12s %14s\n", "pages", "writer", "wall s", "peak MiB",
                "output bytes");
    for (int pages : {100, 1000}) {
        const std::string ours_file = pages == 100 ? "/tmp/lpdf_bench_ours.pdf" : "";
        const std::string qpdf_file = pages == 100 ? "/tmp/lpdf_bench_qpdf.pdf" : "";
        std::remove("/tmp/lpdf_bench_ours.pdf");
        std::remove("/tmp/lpdf_bench_qpdf.pdf");
        const Run ours = in_child([&] { return linearized(jpeg, pages, ours_file); });
        // The plain file is made in the child before the clock starts only for qpdf's run:
        // its size is part of qpdf's peak (it linearizes from memory).
        const Bytes plain = plain_pdf(jpeg, pages);
        const Run theirs = in_child([&] { return qpdf_linearized(plain, qpdf_file); });
        std::printf("%-6d %-22s %10.3f %12.1f %14llu\n", pages, "linearized writer", ours.seconds,
                    ours.peak_kib / 1024.0, static_cast<unsigned long long>(ours.bytes));
        std::printf("%-6d %-22s %10.3f %12.1f %14llu\n", pages, "libqpdf linearize", theirs.seconds,
                    theirs.peak_kib / 1024.0, static_cast<unsigned long long>(theirs.bytes));
        std::printf("%-6d time ratio ours/qpdf %.3f; plain input to qpdf %.1f MiB\n", pages,
                    theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0,
                    plain.size() / 1048576.0);
        if (pages == 100) {
            std::printf("qpdf --check-linearization: ours %s, qpdf's %s\n",
                        passes(ours_file) ? "passes" : "FAILS",
                        passes(qpdf_file) ? "passes" : "FAILS");
        }
    }
    return 0;
}
