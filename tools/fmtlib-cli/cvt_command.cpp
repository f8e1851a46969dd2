/*
 * Converts up to 4096 bytes of text from standard input to UTF-16BE in a single library call and
 * writes the result to standard output. Status 2 means bad arguments, 1 a failure in reading,
 * converting or writing.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "tools/fmtlib-cli/fmtlib_cli_commands.h"

namespace fmtlib_cli {

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kOutRoom = 4 * 1024 + 2;  // 1024 characters, pairs included, and zeros

}  // namespace

int run_cvt(int argc, char** argv) {
    char* end = nullptr;
    // With a wrong argument count end stays null; the test below checks argc first and so never
    // dereferences it.
    const long code = argc == 1 ? std::strtol(argv[0], &end, 10) : -1;
    if (argc != 1 || end == argv[0] || *end != '\0') {
        std::fputs("usage: fmtlib-cli cvt CODE < text > utf16be\n", stderr);
        return 2;
    }
    std::vector<char> text(kMaxInput + 1, '\0');
    // Asks for one byte more than allowed: n = 4097 reveals input that is too long.
    const std::size_t n = std::fread(text.data(), 1, text.size(), stdin);
    if (n > kMaxInput) {
        std::fputs("fmtlib-cli cvt: input longer than 4096 bytes\n", stderr);
        return 1;
    }
    text[n] = '\0';
    std::vector<char> out(kOutRoom);
    FmtLibStr in{text.data(), static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(n + 1)};
    FmtLibStr utf16{out.data(), 0, static_cast<std::uint16_t>(out.size())};
    if (FmtLibStr_CvtStr2Ucs(static_cast<int>(code), &in, &utf16) != 0) {
        std::fputs("fmtlib-cli cvt: conversion failed\n", stderr);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, utf16.length, stdout) == utf16.length;
    return ok && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace fmtlib_cli
