// The layout of the settings window and the application's menu bar, with the outlet names and
// tags the controller finds them by.
#pragma once

class QMenuBar;

namespace platform::ui {
class Layout;
}

// The window ("window", a main window whose menu bar is "mainMenu") and its controls, named as
// the controller's outlets.
void buildSetupWindowLayout(platform::ui::Layout& layout);
// The menu bar's titles from the table "UI": the menus by the tag of their bar item, their
// items by tag within the menu.
void setupMenuTitles(QMenuBar& bar);
