// The commands of the Edit, View, Tool and Window menus of the main window's menu bar: they act
// on that window (its list, toolbar and "New" submenus) and on the document, each item enabled
// by the validator of what it acts on.
#pragma once

class MRVAddressDocument;
class MRVMainWindowController;
class QMenu;

// Undo and Redo to the document's undo manager; Cut, Copy, Paste, Delete and Select All to the
// text field that has the keyboard, else to the window's list.
void mrvConnectEditMenu(QMenu& edit, MRVAddressDocument& document, MRVMainWindowController& main);
// Show/Hide and Customize Toolbar; the Columns and Sort submenus, checked and enabled by the
// window.
void mrvConnectViewMenu(QMenu& view, MRVMainWindowController& main);
// The two "New" submenus of the window, Edit... to the list, the e-mail message settings to
// the document.
void mrvConnectToolMenu(QMenu& tool, MRVAddressDocument& document, MRVMainWindowController& main);
// Minimize, Zoom and Bring All to Front.
void mrvConnectWindowMenu(QMenu& window, MRVMainWindowController& main);
// Hide: every window of the program is minimised (iconified), as the system hides a program.
void mrvHideApplication();
