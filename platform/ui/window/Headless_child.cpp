// Makes the application and shows a window, whatever the display; used by Headless_test.
#include <unistd.h>

#include <QLabel>

#include "platform/ui/window/Application.h"

int main() {
    // The parent reads standard output only; the application logs on standard error.
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    platform::ui::Application::sharedApplication();
    {
        QLabel label("headless");
        label.show();
    }
    platform::ui::Application::releaseSharedApplication();
    return 0;
}
