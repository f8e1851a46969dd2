// The window layout "MainWindow" and the list columns it holds, by tag.
#pragma once

#include <array>
#include <optional>

#include "platform/ui/views/TableColumn.h"

// The 17 list columns by tag, titled from the table "UI"; tag 16 is the communicate column.
std::array<platform::ui::TableColumn, 17> mrvMainWindowListColumns();
// Whether the layout puts the column of the tag into the list (the others start detached).
bool mrvMainWindowLayoutShowsColumn(int tag);

// Registers the layout; once is enough.
void mrvRegisterMainWindowLayout();
