// What the password field holds for the selected device. A stored password is never read into
// the window: the field shows a marker in its place, and the first edit over the marker keeps
// only what the user typed (nothing, when the marker was erased). Apply may then leave the
// stored password alone unless the user changed the field.
#pragma once

#include <QString>

#include "platform/ui/controls/TextField.h"

class MRVPasswordFieldState {
public:
    enum class Stored { Yes, No, Unknown };

    // Shows a device afresh: the marker when it has a stored password, else an empty field.
    void showDevice(platform::ui::TextField& field, Stored stored);
    // A user edit of the field that left `text`; answers the password the field now holds.
    QString userEdited(platform::ui::TextField& field, const QString& text);
    // The stored password is now what the field holds (none when the field is empty).
    void applied(bool removed);

    bool userChanged() const { return userChanged_; }
    Stored stored() const { return stored_; }

private:
    Stored stored_ = Stored::Unknown;
    bool markerShown_ = false;
    bool userChanged_ = false;
};

// The text typed into `marker` to make `edited`: what lies between the marker's untouched start
// and end.
QString typedOverMarker(const QString& marker, const QString& edited);
