#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace palvero {

class AccountingUi;
class EngineContext;
class PurchaseDocumentListModel;
class PurchaseDocumentListViewModel;
class RecordListDelegate;

/// The accounting page listing the purchase documents of one type: a search over the loaded
/// rows, a status filter for the next load, and the editor as a full page for a new or a
/// listed document, after which the list loads again. It loads as soon as it is created.
class DesktopPurchaseDocumentsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString docType READ docType)
    Q_PROPERTY(QVariant initialSearch READ initialSearch)
public:
    DesktopPurchaseDocumentsContent(EngineContext &context, bool embedded, const QString &title, const QString &docType,
                                    std::optional<QString> initialSearch = std::nullopt, QWidget *parent = nullptr);
    ~DesktopPurchaseDocumentsContent() override;

    bool embedded() const { return _embedded; }
    const QString &title() const { return _titleText; }
    void setTitle(const QString &title);
    QString docType() const;
    /// The search the page was handed, trimmed; none when it was blank.
    QVariant initialSearch() const { return _initialSearch.isEmpty() ? QVariant() : QVariant(_initialSearch); }
    PurchaseDocumentListViewModel &viewModel() const { return *_list; }
    PurchaseDocumentListModel &entries() const { return *_entries; }
    /// Pushed pages and messages go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }

    /// New parameters from the workspace: the same type takes a changed, non-blank search;
    /// another type clears search, filter, rows and error and loads again.
    void setParameters(const QString &title, const QString &docType, const std::optional<QString> &initialSearch);

    /// Opens the editor (none: a new document) and loads the list again once it is closed.
    QCoro::Task<> openEditor(std::optional<QString> documentId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void applyTexts();
    void applyColours();
    void startReload();

    EngineContext &_context;
    bool _embedded;
    QString _titleText;
    QString _initialSearch;
    /// "Alle" was chosen (the drop-down shows it rather than its hint).
    bool _allChosen = false;
    PurchaseDocumentListViewModel *_list;
    PurchaseDocumentListModel *_entries;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;

    QLabel *_title;
    QPushButton *_new;
    QLineEdit *_search;
    QComboBox *_status;
    QToolButton *_refresh;
    QStackedWidget *_content;
    QListView *_view;
    RecordListDelegate *_delegate;
    QLabel *_error;
    QLabel *_searchLabel = nullptr;
    QAction *_searchIcon = nullptr;
    QFrame *_box = nullptr;
};

} // namespace palvero
