#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace palvero {

class AccountingUi;
class DocumentTemplatesController;
class DocumentTemplatesViewModel;
class EngineContext;
class TemplateEditorPane;
class TemplateListPane;
class TemplatePreviewPane;

/// The accounting page of the company's document templates: the list, the form of one template
/// and a live PDF preview of a sample invoice rendered with it. While it lives, its dirty test
/// and leave question are bound into the screen's controller.
class DesktopDocumentTemplatesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    static constexpr int kSideBySideWidth = 1100;

    DesktopDocumentTemplatesContent(EngineContext &context, bool embedded, DocumentTemplatesController &controller,
                                    QWidget *parent = nullptr);
    ~DesktopDocumentTemplatesContent() override;

    bool embedded() const { return _embedded; }
    DocumentTemplatesController &controller() const { return *_controller; }
    /// Clears the old controller and binds the page into `controller`.
    void setController(DocumentTemplatesController &controller);
    /// Dialogs and the file picker go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui);

    DocumentTemplatesViewModel &viewModel() const { return *_model; }
    TemplateListPane &listPane() const { return *_list; }
    TemplateEditorPane &editorPane() const { return *_editor; }
    TemplatePreviewPane &previewPane() const { return *_preview; }
    /// Whether the panes stand side by side (else stacked).
    bool sideBySide() const { return _sideBySide; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void layoutPanes();
    void setCtrlPressed(bool pressed);

    EngineContext &_context;
    bool _embedded;
    DocumentTemplatesController *_controller;
    DocumentTemplatesViewModel *_model;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    bool _sideBySide = true;
    bool _ctrlPressed = false;

    QWidget *_errorCard = nullptr;
    QLabel *_errorIcon = nullptr;
    QLabel *_errorText = nullptr;
    QScrollArea *_panesScroll = nullptr;
    QWidget *_panes = nullptr;
    TemplateListPane *_list = nullptr;
    TemplateEditorPane *_editor = nullptr;
    TemplatePreviewPane *_preview = nullptr;
};

} // namespace palvero
