#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PurchaseDocumentEditorViewModel;

/// The full page on which a purchase document is written or viewed: supplier, currency, dates,
/// terms, title, the lines with their total, Save draft and Finalize. It stays open after
/// saving and finalizing; the back arrow pops it with no result.
class DesktopPurchaseDocumentEditor final : public QWidget {
    Q_OBJECT
public:
    DesktopPurchaseDocumentEditor(EngineContext &context, QString title, QString docType,
                                  std::optional<QString> documentId, QWidget *parent = nullptr);
    ~DesktopPurchaseDocumentEditor() override;

    PurchaseDocumentEditorViewModel &viewModel() const { return *_model; }
    /// The height of the lines' card: 45 % of the page body, within 240 to 560.
    static int linesBoxHeight(int bodyHeight);

    /// Opens the line dialog for the line at `index` (past the end: a new line).
    QCoro::Task<> editItem(int index);
    QCoro::Task<> pickDate(bool issued);

Q_SIGNALS:
    /// The back arrow was used (also when no navigator holds the page).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void close();
    void sync();
    void syncLines();
    void applyTexts();
    void applyIcons();
    QWidget *buildForm();
    QString text(const char *de, const char *en) const;

    EngineContext &_context;
    PurchaseDocumentEditorViewModel *_model;
    bool _started = false;

    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_finalize = nullptr;
    QStackedWidget *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QLabel *_error = nullptr;
    QLabel *_supplierLabel = nullptr;
    QComboBox *_supplier = nullptr;
    QLabel *_currencyLabel = nullptr;
    QLineEdit *_currency = nullptr;
    QLabel *_issuedLabel = nullptr;
    QLineEdit *_issued = nullptr;
    QToolButton *_issuedPick = nullptr;
    QLabel *_dueLabel = nullptr;
    QLineEdit *_due = nullptr;
    QToolButton *_duePick = nullptr;
    QLabel *_termsLabel = nullptr;
    QLineEdit *_terms = nullptr;
    QLabel *_titleLabel = nullptr;
    QLineEdit *_docTitle = nullptr;
    QLabel *_itemsHeading = nullptr;
    QPushButton *_addItem = nullptr;
    QWidget *_linesCard = nullptr;
    QVBoxLayout *_linesLayout = nullptr;
    QLabel *_total = nullptr;
};

} // namespace palvero
