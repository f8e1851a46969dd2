/*
 * Keeps documents, their edited state and the ways of closing them. Closed undo groups, undos and
 * redos reach a document through the notification center and end as the edited mark on its loaded
 * windows. A close question is answered through a delegate and a selector, at once or much later,
 * so closing one window and closing all documents are both split into an asking half and an
 * answering half. A closed document stays in the controller's list until work posted to the main
 * loop removes it.
 */
#include "platform/ui/window/Document.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "platform/runloop/RunLoop.h"

namespace platform::ui {

namespace {

// Undo groups opened by an event close when the main loop is about to wait for the next one.
// Never destroyed: a document that outlives main still leaves it on its way out.
std::vector<UndoManager*>& eventGroupedManagers() {
    static auto* managers = new std::vector<UndoManager*>;
    return *managers;
}

// No manager may be added or dropped while this runs, since that would change the list being
// walked.
void closeEventGroups() {
    for (auto* manager : eventGroupedManagers()) manager->endEventGroup();
}

void watchEventEnds(UndoManager& manager) {
    // One connection serves all managers. With no application or dispatcher yet, the manager is
    // still listed and the next document tries to connect again.
    static bool connected = false;
    if (!connected && QCoreApplication::instance() != nullptr) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                             &closeEventGroups);
            connected = true;
        }
    }
    eventGroupedManagers().push_back(&manager);
}

void unwatchEventEnds(UndoManager& manager) {
    auto& managers = eventGroupedManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), &manager), managers.end());
}

}  // namespace

Document::Document() : undoChanges_(undoManager_) {
    watchEventEnds(undoManager_);
    // Observed after the change counter, which is told first.
    auto& center = notification::NotificationCenter::defaultCenter();
    for (const char* name :
         {kUndoManagerDidCloseUndoGroupNotification, kUndoManagerDidUndoChangeNotification,
          kUndoManagerDidRedoChangeNotification}) {
        center.addObserver(this, name, [this](const notification::Notification& note) {
            // The registration names no object, so the handler picks out the posts of its own undo
            // manager.
            if (note.object == &undoManager_) refreshEditedMarks();
        });
    }
}

Document::~Document() {
    *alive_ = false;
    // Unregistered before the window controllers go, so that nothing posted during their teardown
    // calls back into this document.
    notification::NotificationCenter::defaultCenter().removeObserver(this);
    unwatchEventEnds(undoManager_);
    windowControllers_.clear();
}

bool Document::isDocumentEdited() const {
    // The two counts do not offset each other, and a negative reported count is an edit too:
    // ChangeUndone on a fresh document gives -1, so the answer is true.
    return reportedChanges_ != 0 || undoChanges_.isDocumentEdited();
}

void Document::updateChangeCount(DocumentChangeType change) {
    switch (change) {
        case DocumentChangeType::ChangeDone:
            ++reportedChanges_;
            break;
        case DocumentChangeType::ChangeUndone:
            --reportedChanges_;
            break;
        case DocumentChangeType::ChangeCleared:
            reportedChanges_ = 0;
            undoChanges_.clear();
            break;
    }
    refreshEditedMarks();
}

void Document::refreshEditedMarks() {
    const bool edited = isDocumentEdited();
    for (auto& controller : windowControllers_) {
        if (controller->isWindowLoaded()) controller->window()->setWindowModified(edited);
    }
}

void Document::addWindowController(std::unique_ptr<WindowController> controller) {
    controller->setDocument(this);
    windowControllers_.push_back(std::move(controller));
}

void Document::showWindows() {
    for (auto& controller : windowControllers_) controller->showWindow();
}

void sendDocumentAnswer(DocumentDelegate* delegate, DocumentSelector selector, Document& document,
                        bool answer, void* contextInfo) {
    // The selector must belong to the delegate's actual class or a base of it: documentSelector
    // casts the class away, and calling a method of some other class is undefined.
    if (delegate != nullptr && selector != nullptr)
        (delegate->*selector)(document, answer, contextInfo);
}

void Document::canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
    DocumentDelegate* delegate, DocumentSelector shouldCloseSelector, void* contextInfo) {
    sendDocumentAnswer(delegate, shouldCloseSelector, *this, true, contextInfo);
}

void Document::saveDocumentWithDelegate_didSaveSelector_contextInfo(
    DocumentDelegate* delegate, DocumentSelector didSaveSelector, void* contextInfo) {
    sendDocumentAnswer(delegate, didSaveSelector, *this, false, contextInfo);
}

void Document::close() {
    // Set before the windows close, so that a window controller asking during its own close is let
    // through without a new question.
    closing_ = true;
    for (auto& controller : windowControllers_) controller->close();
    // Not now: this may run inside the close event of one of the document's own windows.
    runloop::performOnMainThread([this, alive = std::weak_ptr<bool>(alive_)] {
        // The weak pointer expires with the document, so if close() ran twice, the second removal
        // finds it gone and leaves the dangling `this` alone.
        if (alive.lock()) DocumentController::sharedDocumentController().removeDocument(*this);
    });
}

bool Document::windowControllerShouldClose(WindowController&) {
    if (closing_) return true;
    closeAnsweredAtOnce_.reset();
    askingClose_ = true;
    canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        this, documentSelector(&Document::document_shouldClose_contextInfo), nullptr);
    askingClose_ = false;
    // No answer yet counts as no for this close event: the window stays, and a later yes closes it
    // through document_shouldClose_contextInfo.
    if (closeAnsweredAtOnce_.value_or(false)) {
        close();
        return true;
    }
    return false;
}

// An answer that comes later (after a sheet) closes the windows itself.
void Document::document_shouldClose_contextInfo(Document&, bool shouldClose, void*) {
    // While the question is still being asked the answer is only noted, because
    // windowControllerShouldClose must itself return it to the closing window.
    if (askingClose_) {
        closeAnsweredAtOnce_ = shouldClose;
    } else if (shouldClose) {
        close();
    }
}

DocumentController& DocumentController::sharedDocumentController() {
    static DocumentController controller;
    return controller;
}

Document* DocumentController::newDocument() {
    if (!factory_) return nullptr;
    documents_.push_back(factory_());
    // The plain pointer stays good if showing the windows makes further documents: the list may
    // move its owners, not the documents.
    Document* document = documents_.back().get();
    document->makeWindowControllers();
    document->showWindows();
    return document;
}

void DocumentController::removeDocument(Document& document) {
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&](const auto& d) { return d.get() == &document; });
    if (it != documents_.end()) documents_.erase(it);
}

void DocumentController::closeAllDocuments() {
    // Moved out first: a document going may ask to remove another.
    auto closing = std::move(documents_);
    documents_.clear();
    closing.clear();
}

void DocumentController::closeAllDocumentsWithCompletion(std::function<void(bool)> didCloseAll) {
    // A set didCloseAll_ marks a round under way, which is why an empty callback is replaced by
    // one that does nothing. The callback of a call refused here is dropped without being told.
    if (didCloseAll_) return;
    didCloseAll_ = didCloseAll ? std::move(didCloseAll) : [](bool) {};
    toAskBeforeClosing_.clear();
    // Taken once at the start: a document made during the round is not asked.
    for (const auto& document : documents_) toAskBeforeClosing_.push_back(document.get());
    askNextDocumentToClose();
}

void DocumentController::askNextDocumentToClose() {
    while (!toAskBeforeClosing_.empty()) {
        Document* next = toAskBeforeClosing_.front();
        // Taken off before asking, since an answer given at once comes back into this method from
        // inside the call below. The pointer is compared before it is used, as its document may be
        // gone.
        toAskBeforeClosing_.erase(toAskBeforeClosing_.begin());
        // One that went meanwhile is not asked.
        const bool held = std::any_of(documents_.begin(), documents_.end(),
                                      [next](const auto& d) { return d.get() == next; });
        if (!held) continue;
        next->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
            this, documentSelector(&DocumentController::document_shouldCloseAll_contextInfo),
            nullptr);
        return;
    }
    endClosingAll(true);
}

void DocumentController::document_shouldCloseAll_contextInfo(Document& document, bool shouldClose,
                                                             void*) {
    // An answer that arrives after the round has ended is ignored.
    if (!didCloseAll_) return;
    if (!shouldClose) return endClosingAll(false);
    // Documents closed before a no stay closed: with A yes and B no, A goes, C is not asked and
    // the callback gets false.
    document.close();
    askNextDocumentToClose();
}

void DocumentController::endClosingAll(bool didCloseAll) {
    toAskBeforeClosing_.clear();
    // Emptied before the call, so that the callback can start a new round.
    const auto done = std::exchange(didCloseAll_, nullptr);
    done(didCloseAll);
}

}  // namespace platform::ui
