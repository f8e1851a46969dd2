/*
 * Tracks whether the password field shows the stored marker or typed text, and separates the two
 * on the first edit.
 */
#include "PreferencePane/MRVPasswordFieldState.h"

#include <algorithm>

namespace {

// Hidden by the field's echo mode; only its length shows.
const QString kStoredMarker(8, QChar(0x2022));

}  // namespace

QString typedOverMarker(const QString& marker, const QString& edited) {
    const qsizetype shorter = std::min(marker.size(), edited.size());
    qsizetype head = 0;
    while (head < shorter && marker[head] == edited[head]) ++head;
    // The common end may not overlap the common start. Three bullets, "a", five bullets gives head
    // 3 and tail 5, so "a" remains; seven bullets give head 7, tail 0 and nothing.
    qsizetype tail = 0;
    while (head + tail < shorter &&
           marker[marker.size() - 1 - tail] == edited[edited.size() - 1 - tail]) {
        ++tail;
    }
    return edited.mid(head, edited.size() - head - tail);
}

void MRVPasswordFieldState::showDevice(platform::ui::TextField& field, Stored stored) {
    stored_ = stored;
    markerShown_ = stored == Stored::Yes;
    userChanged_ = false;
    field.setText(markerShown_ ? kStoredMarker : QString());
}

QString MRVPasswordFieldState::userEdited(platform::ui::TextField& field, const QString& text) {
    userChanged_ = true;
    if (!markerShown_) return text;
    markerShown_ = false;
    const QString typed = typedOverMarker(kStoredMarker, text);
    // Qt emits textEdited only for user edits, so this does not come back here.
    field.setText(typed);
    return typed;
}

void MRVPasswordFieldState::applied(bool removed) {
    stored_ = removed ? Stored::No : Stored::Yes;
    userChanged_ = false;
}
