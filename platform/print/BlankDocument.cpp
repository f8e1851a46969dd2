/*
 * Builds a three-object PDF in memory, then writes it out under a name holding the process id.
 * Each object's byte offset is noted just before it is appended, because the cross-reference table
 * that follows has to say where the objects start.
 */
#include "platform/print/BlankDocument.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/paths/InstallPaths.h"

namespace platform::print {

std::optional<std::string> writeBlankDocument() {
    const auto folder = paths::privateTemporaryFolder();
    if (!folder) return std::nullopt;
    const char* objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, hence the blank before the newline.
        // The first object follows the 9-byte header line, giving "0000000009 00000 n ".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const std::string path = *folder + "/print-dialog-blank-" + std::to_string(::getpid()) + ".pdf";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << pdf;
    out.close();
    // Checked after close, so that a failure while flushing counts too.
    if (!out) return std::nullopt;
    return path;
}

}  // namespace platform::print
