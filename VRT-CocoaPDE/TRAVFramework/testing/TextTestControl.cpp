/*
 * Keeps a line edit's text in fixed-size, zero-padded byte blocks. GetValueFromUI fills the UI
 * block from the field, while SetControlValueToUI and the conversions work on the committed block.
 * InitializeCtrl_withPPD must allocate the blocks first; until then the conversions fail and
 * text() is empty.
 */
#include "VRT-CocoaPDE/TRAVFramework/testing/TextTestControl.h"

#include <algorithm>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"

namespace trav::TRAV_BUILD::testing {
namespace {

// Clears the whole target, then copies at most one byte less than its size, so a terminator always
// remains: 300 bytes put into a 256-byte block become at most 255. The target must not be empty,
// or the size minus one would wrap around.
void copyText(std::span<char> to, std::string_view text) {
    std::fill(to.begin(), to.end(), '\0');
    const std::string cut = TruncateToBytes(text, to.size() - 1);
    std::memcpy(to.data(), cut.data(), cut.size());
}

std::string_view textOf(const std::uint8_t* block) {
    // The length is bounded by the block size, so the scan stays inside the block. The view is
    // valid only as long as the block.
    const auto* chars = reinterpret_cast<const char*>(block);
    return {chars, ::strnlen(chars, kTextBlockSize)};
}

}  // namespace

TextTestControl::TextTestControl(QLineEdit* field, const AccessInfo* info,
                                 const std::string& defaultText) {
    CreateControl(field);
    setAccessInfo(info);
    // The array is as large as a value block, and its unused tail is zero.
    copyText(defaultText_, defaultText);
}

bool TextTestControl::InitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) {
    AllocateValueBlocks(kTextBlockSize);
    setDataBlkSize(kTextBlockSize);
    return true;
}

std::uint8_t* TextTestControl::GetValueFromUI() {
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    std::uint8_t* block = GetValueFromUIDataBlk();
    if (field == nullptr || block == nullptr) return nullptr;
    copyText({reinterpret_cast<char*>(block), kTextBlockSize}, field->text().toStdString());
    return block;
}

bool TextTestControl::SetControlValueToUI() {
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    if (field == nullptr || GetControlBlkPtr() == nullptr) return false;
    field->setText(QString::fromStdString(std::string(textOf(GetControlBlkPtr()))));
    return true;
}

bool TextTestControl::SetExternalValueToUI_size(const void* value, std::size_t size) {
    auto* field = qobject_cast<QLineEdit*>(GetControlPtr());
    if (field == nullptr || value == nullptr) return false;
    const auto* chars = static_cast<const char*>(value);
    // The value may lack a terminator, so at most size bytes are read.
    field->setText(QString::fromStdString(std::string(chars, ::strnlen(chars, size))));
    return true;
}

bool TextTestControl::ConvertToPreferenceString(TextBuffer text) {
    return ConvertToTickectData(text);
}

bool TextTestControl::ConvertFromPreferenceString(const char* text) {
    if (GetControlBlkPtr() == nullptr || text == nullptr) return false;
    copyText({reinterpret_cast<char*>(GetControlBlkPtr()), kTextBlockSize}, text);
    return true;
}

bool TextTestControl::ConvertToTickectData(TextBuffer text) {
    if (GetControlBlkPtr() == nullptr) return false;
    // A shorter target buffer cuts the text and still ends in a terminator.
    copyText(text, textOf(GetControlBlkPtr()));
    return true;
}

std::string TextTestControl::text() const {
    return GetControlBlkPtr() != nullptr ? std::string(textOf(GetControlBlkPtr())) : std::string();
}

void TextTestControl::setText(const std::string& text) {
    if (GetControlBlkPtr() != nullptr) {
        copyText({reinterpret_cast<char*>(GetControlBlkPtr()), kTextBlockSize}, text);
    }
}

}  // namespace trav::TRAV_BUILD::testing
