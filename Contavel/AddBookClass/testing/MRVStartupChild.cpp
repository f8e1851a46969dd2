// The editor's start-up in a process of its own, with the library probe given on the command
// line ("facade" and "libcom" each 0 or 1): the scripted user answers the alert, the shown
// window is closed once it is up. Prints what the user saw and how many documents were made.
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAppDelegate.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Document.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const bool facade = std::strcmp(argv[1], "1") == 0;
    const bool libcom = std::strcmp(argv[2], "1") == 0;
    installEditorTestBundle();
    auto& app = platform::ui::Application::sharedApplication();
    int status = 0;
    {
        platform::ui::testing::ScriptedUser user;
        user.answerNextAlertWithCode(1000);
        // First start: the connection method panel is cancelled, only the PC-fax file opens.
        user.answerNextModalRun(platform::ui::ModalResponseCancel);
        MRVAppDelegate delegate({[facade] { return facade; }, [libcom] { return libcom; }});
        app.setDelegate(&delegate);
        delegate.awakeFromNib();
        auto& documents = platform::ui::DocumentController::sharedDocumentController();
        // Counts the documents made; a reopen while the first is made must be refused.
        int made = 0;
        documents.setDocumentFactory([&made, &app] {
            ++made;
            app.reopen();
            return std::make_unique<MRVAddressDocument>();
        });
        // Once the window is up, the user closes it.
        QTimer::singleShot(200, [&documents] {
            for (const auto& document : documents.documents()) {
                for (const auto& controller : document->windowControllers()) controller->close();
            }
        });
        status = app.run();
        for (const auto& alert : user.shownAlerts()) {
            std::string message = alert.message;
            for (auto pos = message.find('\n'); pos != std::string::npos; pos = message.find('\n'))
                message.replace(pos, 1, "\\n");
            std::printf("alert: %s | %zu button(s)\n", message.c_str(), alert.buttons.size());
        }
        std::printf("documents: %d\n", made);
        std::printf("unexpected: %zu\n", user.unexpected());
        app.setDelegate(nullptr);
    }
    platform::ui::Application::releaseSharedApplication();
    return status;
}
