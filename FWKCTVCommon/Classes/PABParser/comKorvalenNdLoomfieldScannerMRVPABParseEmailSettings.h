// The device's e-mail subject (52 bytes) and body (202 bytes) records: zero-filled UTF-8 text;
// a zero first byte means empty.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "FWKCTVCommon/Classes/PABParser/MRVPABImage.h"

// Holds a subject image and a body image that do not affect each other. Each init function loads
// one of them and leaves the other zeroed, which reads as empty text. The setters change the same
// bytes that the pointer and span accessors expose.
class comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings {
public:
    static constexpr std::size_t kSubjectSize = 52;
    static constexpr std::size_t kBodySize = 202;

    comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings() = default;
    static comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings initWithDataSubject(
        std::span<const std::uint8_t> data);
    static comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings initWithDataBody(
        std::span<const std::uint8_t> data);

    void setEmailSubject(const mrv_pab::Text& subject);
    mrv_pab::Text getEmailSubject() const;
    // Points into this object, so it must not outlive it.
    const std::uint8_t* dataSubject() const { return subject_.data(); }
    std::span<const std::uint8_t> subjectBytes() const { return subject_; }
    // This is the record size, not the text length: 52 even for an empty subject.
    std::int32_t subjectLength() const { return kSubjectSize; }

    void setEmailBody(const mrv_pab::Text& body);
    mrv_pab::Text getEmailBody() const;
    const std::uint8_t* dataBody() const { return body_.data(); }
    std::span<const std::uint8_t> bodyBytes() const { return body_; }
    std::int32_t bodyLength() const { return kBodySize; }

private:
    std::array<std::uint8_t, kSubjectSize> subject_{};
    std::array<std::uint8_t, kBodySize> body_{};
};
