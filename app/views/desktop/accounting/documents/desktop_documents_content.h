#pragma once

#include "viewmodels/accounting/documents/document_list_view_model.h"

#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QTableView;

namespace palvero {

class AccountingUi;
class ChipButton;
class DocumentTableModel;
class EngineContext;

/// The accounting page listing the company's sales documents of one type: search, status filter,
/// server-side sorting, paging by cursor on scroll, the editor for new and listed documents, and
/// the deletion of draft storno documents.
class DesktopDocumentsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString docType READ docType WRITE setDocType)
public:
    DesktopDocumentsContent(EngineContext &context, bool embedded, const QString &title, const QString &docType,
                            QWidget *parent = nullptr);
    ~DesktopDocumentsContent() override;

    bool embedded() const { return _embedded; }
    const QString &title() const { return _titleText; }
    void setTitle(const QString &title);
    QString docType() const { return _list->docType(); }
    /// Another type resets search, filter and sort and reloads.
    void setDocType(const QString &docType);

    DocumentListViewModel &viewModel() const { return *_list; }
    /// Dialogs and pushed pages go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }
    QTableView *table() const { return _frame.table; }

    /// Opens the editor (none: a new document); whatever it returns, a reset load follows.
    QCoro::Task<> openEditor(std::optional<QString> documentId);
    /// What a click on a row's button does.
    QCoro::Task<> runRowAction(int row, DocumentRowAction action);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void applyTexts();
    void applyPermission();

    EngineContext &_context;
    bool _embedded;
    QString _titleText;
    DocumentListViewModel *_list;
    DocumentTableModel *_model;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    bool _shownOnce = false;

    SalesListFrame _frame{};
    QList<ChipButton *> _chips;
};

} // namespace palvero
