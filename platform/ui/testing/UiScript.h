// The scripted user's file front end: with UI_SCRIPT=FILE, a program on the window layer plays
// the file once it has finished launching. One action a line, words split at blanks, "quoted"
// words may hold blanks, # starts a comment line:
//
//   wait TITLE                    until a window with the title is shown
//   click TITLE TARGET            press a button (TARGET: outlet name, or #tag: the first
//                                 control with the tag in the window, panel views included)
//   type TITLE TARGET TEXT        type into a text field, key by key
//   clear TITLE TARGET            select a text field's whole text and delete it
//   select TITLE TARGET ROW       select a row of a table or outline
//   select TITLE TARGET ITEM      choose the item of a pop-up by its title
//   step TITLE TARGET COUNT       step a stepper COUNT times up (negative: down)
//   state TITLE TARGET VALUE      set a check box, radio cell, matrix (by tag), pop-up (index),
//                                 slider (value)
//   enabled TITLE TARGET 0|1      check that the control is disabled (0) or enabled (1); the
//                                 script fails at the line otherwise
//   alert BUTTON                  answer the next alert by its button title
//   panel BUTTON                  answer the next open or save panel: "Cancel" or confirm
//   open PATH / save PATH         confirm the next open or save panel with the path
//   color R G B [A]               answer the next colour panel with the colour (0 to 1 each)
//   screenshot TITLE              write the window's screenshot (UI_SCREENSHOT_DIR)
//   quit                          terminate the application
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::ui::testing {

class UiScript {
public:
    // Plays the lines; the first failing line is reported on standard error and terminates the
    // application with its status set to failure.
    static std::unique_ptr<UiScript> start(std::vector<std::string> lines);
    // None when the file cannot be read.
    static std::unique_ptr<UiScript> startFile(const std::string& path);
    ~UiScript();

    bool finished() const;
    bool failed() const;
    const std::string& failure() const;

private:
    UiScript();
    struct Player;
    std::unique_ptr<Player> player_;
};

// The launch hook: starts the file of UI_SCRIPT when it is set.
void startUiScriptFromEnvironment();

}  // namespace platform::ui::testing
