#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace palvero {

class SalesInfoBlock;

class DocumentEditorViewModel;
class EngineContext;

/// The page on which a sales document of any type is written or viewed: header with customer,
/// title and sender, template, texts, the reference of credit notes and storno documents, terms,
/// currency and dates, and the lines. It stays open after saving and finalizing; a locked
/// document is read only, with the refresh still working. It pops with no result.
class DesktopDocumentEditor final : public QWidget {
    Q_OBJECT
public:
    DesktopDocumentEditor(EngineContext &context, QString title, QString docType, std::optional<QString> documentId,
                          QWidget *parent = nullptr);
    ~DesktopDocumentEditor() override;

    DocumentEditorViewModel &viewModel() const { return *_model; }
    /// The height of the lines' box: 45 % of the page body, within 280 to 640.
    static int linesBoxHeight(int bodyHeight);

    QCoro::Task<> pickCustomer();
    QCoro::Task<> pickTemplate();
    QCoro::Task<> pickReference();
    QCoro::Task<> pickDate(bool issued);

Q_SIGNALS:
    /// The back arrow was used (also when no navigator holds the page).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();
    void sync();
    void syncLines();
    void applyTexts();
    void applyIcons();
    QWidget *buildForm();
    QString tr2(const char *de, const char *en) const;

    EngineContext &_context;
    DocumentEditorViewModel *_model;
    bool _shownOnce = false;
    bool _rowsLocked = false;

    QLabel *_title = nullptr;
    QToolButton *_back = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_finalize = nullptr;
    QToolButton *_refresh = nullptr;
    QStackedWidget *_body = nullptr;
    QLabel *_noDocument = nullptr;
    QScrollArea *_scroll = nullptr;
    QLabel *_error = nullptr;
    QLabel *_customerLabel = nullptr;
    QPushButton *_customerField = nullptr;
    SalesInfoBlock *_customerBlock = nullptr;
    QLineEdit *_docTitle = nullptr;
    SalesInfoBlock *_senderBlock = nullptr;
    QLabel *_idLine = nullptr;
    QLabel *_templateLabel = nullptr;
    QPushButton *_templateField = nullptr;
    QLabel *_templateHint = nullptr;
    QLabel *_headerLabel = nullptr;
    QPlainTextEdit *_headerText = nullptr;
    QLabel *_subjectLabel = nullptr;
    QLineEdit *_subject = nullptr;
    QWidget *_referenceBox = nullptr;
    QLabel *_referenceLabel = nullptr;
    QPushButton *_referenceField = nullptr;
    QWidget *_termsBox = nullptr;
    QLabel *_termsLabel = nullptr;
    QLineEdit *_terms = nullptr;
    QWidget *_currencyBox = nullptr;
    QLabel *_currencyLabel = nullptr;
    QComboBox *_currency = nullptr;
    QLabel *_issuedLabel = nullptr;
    QPushButton *_issuedField = nullptr;
    QWidget *_dueBox = nullptr;
    QLabel *_dueLabel = nullptr;
    QPushButton *_dueField = nullptr;
    QLabel *_itemsHeading = nullptr;
    QWidget *_linesBox = nullptr;
    class SalesLineHeader *_itemsHeader = nullptr;
    class DocumentLinesView *_lines = nullptr;
    QPushButton *_addItem = nullptr;
};

/// Lets the invoice list open storno documents in this page (once per engine).
void installDocumentEditorPage(EngineContext &context);

} // namespace palvero
