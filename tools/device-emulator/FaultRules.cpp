/*
 * Turns fault rules written as text into FaultRule values. A script is cut into lines, each line
 * into words, and the words are read in a fixed order: command, action, then options. A failure
 * travels back up as false or an empty optional with a message, to which the script parser adds
 * the line number. The first bad line discards the whole script, so a caller never gets part of
 * one.
 */
#include "tools/device-emulator/FaultRules.h"

#include <charconv>
#include <cstdio>

namespace device_emulator {
namespace {

struct OpcodeName {
    std::string_view name;
    std::uint8_t opcode;
};

// SetPAB and DelAndSetPAB share 0xD1; the device tells them apart by the body.
constexpr OpcodeName kOpcodes[] = {
    {"WakeUp", 0xC3},          {"ReserveUnit", 0x16}, {"Inquiry", 0x12},    {"ModeSelect", 0x55},
    {"ModeSense", 0x5A},       {"SetWindow", 0x24},   {"Send", 0x2A},       {"Scan", 0x1B},
    {"ReadBlockHeader", 0xC2}, {"Read", 0x28},        {"Initialize", 0x07}, {"ReleaseUnit", 0x17},
    {"TestUnitReady", 0xC1},   {"GetPAB", 0xD0},      {"SetPAB", 0xD1},     {"PabDownload", 0xD2},
    {"PabUpload", 0xD3},
};

// Runs of separators count as one, so no empty word is returned: "1,,2" gives two words, and a
// three-part action then fails on its count. A tab separates words whichever separator is asked
// for. The words are views into text, which must outlive them.
std::vector<std::string_view> splitWords(std::string_view text, char separator) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == separator || text[pos] == '\t')) ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != separator && text[end] != '\t') ++end;
        if (end > pos) words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Decimal, or hexadecimal with 0x.
std::optional<std::uint32_t> parseNumber(std::string_view text) {
    int base = 10;
    // A bare "0x" has no digits, stays decimal and is refused below because parsing stops at the
    // "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so comparing end with the end of the
    // text refuses "12ms" instead of reading it as 12. A value above 32 bits sets ec and is
    // refused as well.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> parseByte(std::string_view text) {
    const auto value = parseNumber(text);
    // Larger numbers are refused rather than cut to a byte; 300 would otherwise become 44.
    if (!value || *value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// Returns false so that a caller can report and fail in one statement. A null error pointer is
// allowed and drops the message.
bool fail(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
}

// Fills the action fields of rule from one word, split at its first "=". On failure rule may
// already be partly changed, so the caller has to discard it, as parseFaultRule does.
bool parseAction(std::string_view word, FaultRule& rule, std::string* error) {
    const std::size_t eq = word.find('=');
    const std::string_view name = word.substr(0, eq);
    const std::string_view arg = eq == std::string_view::npos ? "" : word.substr(eq + 1);
    // Kept apart from arg because "cut" and "cut=" both give an empty arg, yet the first is valid
    // and the second is not.
    const bool hasArg = eq != std::string_view::npos;
    // Handles the actions that stand alone: a value after them is an error, not something to
    // ignore.
    auto simple = [&](FaultAction action) {
        if (hasArg) return fail(error, "action takes no value: " + std::string(word));
        rule.action = action;
        return true;
    };
    if (name == "busy" || name == "scanning" || name == "conflict") {
        rule.status = name == "busy" ? 0x08 : name == "scanning" ? 0x09 : 0x18;
        return simple(FaultAction::Status);
    }
    if (name == "status") {
        const auto status = parseByte(arg);
        // A plain "status" arrives with an empty arg, which parseByte refuses, so a missing value
        // needs no test of its own.
        if (!status || *status == 0) return fail(error, "bad status: " + std::string(word));
        rule.action = FaultAction::Status;
        rule.status = *status;
        return true;
    }
    if (name == "sense") {
        const auto parts = splitWords(arg, ',');
        std::optional<std::uint8_t> k, a, q;
        // These stay empty when the number of parts is wrong, so the single test below covers both
        // a wrong count and a bad byte. "sense=2,0x3A" leaves all three empty.
        if (parts.size() == 3) {
            k = parseByte(parts[0]);
            a = parseByte(parts[1]);
            q = parseByte(parts[2]);
        }
        if (!k || !a || !q) return fail(error, "sense needs K,ASC,ASCQ: " + std::string(word));
        rule.action = FaultAction::Sense;
        rule.senseKey = *k;
        rule.senseCode = *a;
        rule.senseQualifier = *q;
        return true;
    }
    if (name == "session-full") {
        rule.action = FaultAction::SessionFull;
        // Without a value, httpStatus keeps its default of 500.
        if (!hasArg) return true;
        if (arg == "500" || arg == "200") {
            rule.httpStatus = arg == "200" ? 200 : 500;
            return true;
        }
        return fail(error, "session-full takes 500 or 200: " + std::string(word));
    }
    if (name == "delay") {
        const auto ms = parseNumber(arg);
        if (!ms) return fail(error, "delay needs milliseconds: " + std::string(word));
        rule.action = FaultAction::Delay;
        rule.milliseconds = *ms;
        return true;
    }
    if (name == "trickle") {
        const auto parts = splitWords(arg, ',');
        std::optional<std::uint32_t> bytes, ms;
        if (parts.size() == 2) {
            bytes = parseNumber(parts[0]);
            ms = parseNumber(parts[1]);
        }
        // Pieces of zero bytes would never get through a reply, so they are refused; a gap of zero
        // milliseconds is accepted.
        if (!bytes || !ms || *bytes == 0) {
            return fail(error, "trickle needs BYTES,MS: " + std::string(word));
        }
        rule.action = FaultAction::Trickle;
        rule.bytes = *bytes;
        rule.milliseconds = *ms;
        return true;
    }
    if (name == "cut") {
        rule.action = FaultAction::Cut;
        // Without a value, bytes stays 0, which stands for half the reply. "cut=0" ends up with
        // the same 0 and so also means half.
        if (hasArg) {
            const auto bytes = parseNumber(arg);
            if (!bytes) return fail(error, "cut takes a byte count: " + std::string(word));
            rule.bytes = *bytes;
        }
        return true;
    }
    if (name == "short") return simple(FaultAction::Short);
    if (name == "no-body") return simple(FaultAction::NoBody);
    if (name == "wrong") return simple(FaultAction::Wrong);
    if (name == "no-paper") return simple(FaultAction::NoPaper);
    if (name == "button") return simple(FaultAction::Button);
    return fail(error, "unknown action: " + std::string(word));
}

}  // namespace

int opcodeForName(std::string_view name) {
    // Answered outside the table so that 0xD1 has one entry there, and nameForOpcode gives
    // "SetPAB" for it.
    if (name == "DelAndSetPAB") return 0xD1;
    for (const auto& entry : kOpcodes) {
        if (entry.name == name) return entry.opcode;
    }
    // In a FaultRule, -1 means any command, so callers must test this result before storing it;
    // parseFaultRule does, and a mistyped name cannot turn into "any".
    return -1;
}

std::string nameForOpcode(std::uint8_t opcode) {
    for (const auto& entry : kOpcodes) {
        if (entry.opcode == opcode) return std::string(entry.name);
    }
    // "0x" and two digits with the ending zero take five bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", opcode);
    return text;
}

// Needs at least a command and an action. The command is tried as "any", then as a known name,
// then as a byte written with a lower-case "0x"; a decimal "40" is an unknown command although it
// would fit a byte.
std::optional<FaultRule> parseFaultRule(std::string_view text, std::string* error) {
    const auto words = splitWords(text, ' ');
    if (words.size() < 2) {
        fail(error, "a rule needs a command and an action: " + std::string(text));
        return std::nullopt;
    }
    FaultRule rule;
    rule.text = std::string(text);
    if (words[0] == "any") {
        rule.opcode = -1;
    } else if (const int opcode = opcodeForName(words[0]); opcode >= 0) {
        rule.opcode = opcode;
    } else if (const auto value = parseByte(words[0]); value && words[0].starts_with("0x")) {
        rule.opcode = *value;
    } else {
        fail(error, "unknown command: " + std::string(words[0]));
        return std::nullopt;
    }
    if (!parseAction(words[1], rule, error)) return std::nullopt;
    // Options may come in any order, and a repeated one keeps its last value.
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // Stays empty both for an unknown option and for a bad number, so one test at the end of
        // the loop refuses either.
        std::optional<std::uint32_t> value;
        if (word.starts_with("after=")) {
            value = parseNumber(word.substr(6));
            if (value) rule.after = *value;
        } else if (word.starts_with("times=")) {
            value = parseNumber(word.substr(6));
            if (value) rule.times = *value;
        } else if (word.starts_with("infoid=")) {
            value = parseNumber(word.substr(7));
            // Clearing the value sends "infoid=256" to the error below instead of storing it as 0.
            if (value && *value > 255) value.reset();
            if (value) rule.infoId = static_cast<std::uint8_t>(*value);
        }
        if (!value) {
            fail(error, "bad option: " + std::string(word));
            return std::nullopt;
        }
    }
    return rule;
}

std::optional<std::vector<FaultRule>> parseFaultScript(std::string_view script,
                                                       std::string* error) {
    std::vector<FaultRule> rules;
    std::size_t lineNo = 0;
    while (!script.empty()) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the script.
        ++lineNo;
        const std::size_t end = script.find('\n');
        // Without a newline, end is npos and substr takes the rest, so the last line needs no line
        // end.
        std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Tested after trimming, so an indented "#" also starts a comment. A "#" after a rule does
        // not: it is read as an option and refused.
        if (line.empty() || line.front() == '#') continue;
        std::string message;
        auto rule = parseFaultRule(line, &message);
        if (!rule) {
            fail(error, "line " + std::to_string(lineNo) + ": " + message);
            return std::nullopt;
        }
        rules.push_back(std::move(*rule));
    }
    return rules;
}

}  // namespace device_emulator
