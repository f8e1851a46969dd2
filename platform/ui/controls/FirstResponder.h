// The first responder of a window: the control the keyboard goes to. Giving it up ends the edit
// in progress, which a field's formatter may refuse; taking it may wait until an alert is over.
#pragma once

class QWidget;

namespace platform::ui {

// Ends editing in the window: false (focus kept) when the focused text field's formatter refuses
// its finished text; otherwise the focus leaves the control and the answer is true.
bool makeFirstResponderNone(QWidget& window);

// Gives the control the focus once the events being handled are done (an alert that is up
// closes first), in whatever run is then serving events. Nothing when the control has gone.
void makeFirstResponderAfterCurrentEvent(QWidget& control);

}  // namespace platform::ui
