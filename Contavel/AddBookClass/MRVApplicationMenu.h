// The editor's menu bar: its tagged menus and items, and their titles from the string table
// "UI" (each with its text for a missing key).
#pragma once

class QMenuBar;
class QWidget;

// Builds the menus (tags 10 application, 20 File, 30 Edit, 40 View, 50 Tool, 60 Window,
// 70 Help) and their tagged items into an empty bar; a bar that has menus is left as it is.
void mrvBuildApplicationMenu(QMenuBar& bar);

// Titles every menu, bar item and item of the bar that carries one of the tags.
void mrvSetApplicationMenuTitles(QWidget& bar);
