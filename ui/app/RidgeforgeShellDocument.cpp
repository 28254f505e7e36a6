/*
 * Wraps the program's CRidgeforgeDoc as a ShellDocument, with each override forwarding to the held
 * document or its pipeline. The base class builds the document's command table on first request
 * and rebuilds it only when RidgeforgeDoc returns a different pointer. MakeRidgeforgeDocument is
 * the factory for the application's options. GetActiveRidgeforgeDoc reaches the document through
 * the running application, and only while its main frame exists.
 */
#include "ui/app/ShellDocument.h"

#include "ui/app/RidgeforgeApp.h"
#include "document/RidgeforgeDoc.h"
#include "ui/commands/DocumentCommands.h"

namespace ridgeforge {
namespace {

class RidgeforgeShellDocument : public ShellDocument {
public:
    explicit RidgeforgeShellDocument(DocumentHost& host) : document_(&host) {}

    DocumentBase& Base() override { return document_; }
    bool PollPipeline() override { return document_.PollPipeline(); }
    bool BackgroundPending() const override { return document_.CoveragePending(); }
    bool PipelineRunning() const override { return document_.pipeline.IsRunning(); }
    mesh::PipelineStatus PipelineStatus() const override { return document_.pipeline.GetStatus(); }
    bool LoadHeightMap(const CString& path) override { return document_.LoadHeightMap(path); }
    CRidgeforgeDoc* RidgeforgeDoc() override { return &document_; }

private:
    CRidgeforgeDoc document_;
};

}  // namespace

const CommandTable& ShellDocument::Commands() {
    CRidgeforgeDoc* document = RidgeforgeDoc();
    // The cached pointer starts null, so a document whose RidgeforgeDoc is null keeps an empty
    // table. A new pointer replaces every row with ones bound to that document.
    if (document != commandsFor_) {
        commands_ = CommandTable{};
        if (document != nullptr) AddDocumentCommands(commands_, *document);
        commandsFor_ = document;
    }
    return commands_;
}

std::unique_ptr<ShellDocument> MakeRidgeforgeDocument(DocumentHost& host) {
    return std::make_unique<RidgeforgeShellDocument>(host);
}

CRidgeforgeDoc* GetActiveRidgeforgeDoc() {
    CRidgeforgeApp* app = CRidgeforgeApp::Get();
    if (app == nullptr || app->Document() == nullptr || app->Frame() == nullptr) return nullptr;
    return app->Document()->RidgeforgeDoc();
}

}  // namespace ridgeforge
