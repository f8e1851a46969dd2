// A document: its window controllers, its undo manager and its edited state, with close and
// save hooks a subclass overrides. The shared document controller makes and keeps documents.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/undo/UndoManager.h"
#include "platform/ui/window/WindowController.h"

namespace platform::ui {

enum class DocumentChangeType { ChangeDone, ChangeUndone, ChangeCleared };

class Document;

// The object that a close question or a save answers: its selector, one of its methods, gets
// the document, the answer and the context the caller gave with the question.
class DocumentDelegate {
public:
    virtual ~DocumentDelegate() = default;
};
using DocumentSelector = void (DocumentDelegate::*)(Document& document, bool answer,
                                                    void* contextInfo);

// The selector of a method of a delegate class.
template <class Delegate>
DocumentSelector documentSelector(void (Delegate::*method)(Document&, bool, void*)) {
    static_assert(std::is_base_of_v<DocumentDelegate, Delegate>);
    return static_cast<DocumentSelector>(method);
}

// Calls the delegate's selector; nothing without both.
void sendDocumentAnswer(DocumentDelegate* delegate, DocumentSelector selector, Document& document,
                        bool answer, void* contextInfo);

class Document : public DocumentDelegate {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Its undo groups close after each event of the main loop.
    UndoManager& undoManager() { return undoManager_; }
    // Counts closed undo groups, undos and redos, and the changes reported here.
    bool isDocumentEdited() const;
    void updateChangeCount(DocumentChangeType change);

    virtual void makeWindowControllers() {}
    void addWindowController(std::unique_ptr<WindowController> controller);
    const std::vector<std::unique_ptr<WindowController>>& windowControllers() const {
        return windowControllers_;
    }
    virtual void showWindows();
    virtual std::string displayName() const { return "Untitled"; }

    // Answers the delegate whether the document may close; may ask first (with a sheet) and
    // answer later. The default answers yes.
    virtual void canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        DocumentDelegate* delegate, DocumentSelector shouldCloseSelector, void* contextInfo);
    // The save command; answers the delegate whether it saved. The default saves nothing and
    // answers no.
    virtual void saveDocumentWithDelegate_didSaveSelector_contextInfo(
        DocumentDelegate* delegate, DocumentSelector didSaveSelector, void* contextInfo);
    // Closes every window and leaves the document controller after the current event.
    virtual void close();

    // Asked by a window controller whose window the user closes.
    bool windowControllerShouldClose(WindowController& controller);

private:
    void refreshEditedMarks();
    // The answer to the close question of windowControllerShouldClose.
    void document_shouldClose_contextInfo(Document& document, bool shouldClose, void* contextInfo);

    UndoManager undoManager_;
    UndoChangeCounter undoChanges_;
    int reportedChanges_ = 0;
    std::vector<std::unique_ptr<WindowController>> windowControllers_;
    bool closing_ = false;
    // While the close question is asked: its answer, when it comes at once.
    bool askingClose_ = false;
    std::optional<bool> closeAnsweredAtOnce_;
    // Cleared when the document goes, so that its removal after the current event does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DocumentController : public DocumentDelegate {
public:
    static DocumentController& sharedDocumentController();

    using Factory = std::function<std::unique_ptr<Document>()>;
    void setDocumentFactory(Factory factory) { factory_ = std::move(factory); }
    // Makes a document, its window controllers, and shows its windows; nullptr without a
    // factory.
    Document* newDocument();
    const std::vector<std::unique_ptr<Document>>& documents() const { return documents_; }
    void removeDocument(Document& document);
    // Drops every document at once; the application's main does so when its run ends, while
    // everything the documents use is still there.
    void closeAllDocuments();
    // The quit road: asks every document in turn whether it may close (as closing its window
    // does, with the document's own question), closes each that answers yes and stops at the
    // first no; then tells `didCloseAll` whether all were closed. Answers may come later,
    // after a sheet. Nothing while such a round is under way.
    void closeAllDocumentsWithCompletion(std::function<void(bool didCloseAll)> didCloseAll);

private:
    void askNextDocumentToClose();
    void endClosingAll(bool didCloseAll);
    void document_shouldCloseAll_contextInfo(Document& document, bool shouldClose,
                                             void* contextInfo);

    Factory factory_;
    std::vector<std::unique_ptr<Document>> documents_;
    // The round of closeAllDocumentsWithCompletion: the documents still to ask.
    std::vector<Document*> toAskBeforeClosing_;
    std::function<void(bool)> didCloseAll_;
};

}  // namespace platform::ui
