/*
 * Converts the subject and body records between text and their fixed byte images, with one shared
 * pair of helpers for both sizes.
 */
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings.h"

using Settings = comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings;

namespace {

void writeSetting(std::span<std::uint8_t> image, const mrv_pab::Text& text) {
    // Marks the record empty first, so it reads back as empty unless writeText puts text over this
    // byte.
    image[0] = 0;
    // The last two bytes stay outside the text: 50 of 52 for a subject, 200 of 202 for a body.
    mrv_pab::writeText(image, 0, image.size() - 2, text);
}

mrv_pab::Text readSetting(std::span<const std::uint8_t> image) {
    if (image[0] == 0) return std::string();
    return mrv_pab::readText(image, 0, image.size() - 2);
}

}  // namespace

Settings Settings::initWithDataSubject(std::span<const std::uint8_t> data) {
    // The body stays zeroed here, so getEmailBody on this object gives empty text.
    Settings settings;
    mrv_pab::loadImage(settings.subject_, data);
    return settings;
}

Settings Settings::initWithDataBody(std::span<const std::uint8_t> data) {
    Settings settings;
    mrv_pab::loadImage(settings.body_, data);
    return settings;
}

void Settings::setEmailSubject(const mrv_pab::Text& subject) { writeSetting(subject_, subject); }
mrv_pab::Text Settings::getEmailSubject() const { return readSetting(subject_); }
void Settings::setEmailBody(const mrv_pab::Text& body) { writeSetting(body_, body); }
mrv_pab::Text Settings::getEmailBody() const { return readSetting(body_); }
