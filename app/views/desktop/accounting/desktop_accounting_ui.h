/*
 * Declares the desktop side of AccountingUi, bound to one anchor widget and one engine context.
 * Questions come back as coroutine tasks, while messages and progress dialogs are plain calls that
 * return at once.
 */
#pragma once

#include "viewmodels/accounting/accounting_ui.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

namespace palvero {

class EngineContext;
class ProgressDialog;

/// The accounting pages' dialogs, messages and pushed pages over the window of `anchor`; once
/// the anchor is gone, questions answer no and nothing opens.
class DesktopAccountingUi final : public AccountingUi {
public:
    DesktopAccountingUi(EngineContext &context, QWidget *anchor);
    ~DesktopAccountingUi() override;

    QCoro::Task<bool> confirm(QString title, QString message, QString confirmText, QString cancelText) override;
    QCoro::Task<bool> confirmRemoval(QString title, QString message, QString confirmText,
                                     QString cancelText) override;
    ProgressHandle showProgress(QString message) override;
    void closeProgress(ProgressHandle handle) override;
    void snack(QString text) override;
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial) override;
    QCoro::Task<std::optional<QString>> saveFile(QByteArray bytes, QString suggestedName,
                                                 QList<engine::FileTypeGroup> typeGroups) override;
    QCoro::Task<std::optional<QVariant>> push(PageFactory page) override;
    QCoro::Task<std::optional<int>> choose(QString title, QString message, QStringList choices) override;
    QCoro::Task<std::optional<int>> chooseWithMainIcon(QString title, QString message, QStringList choices,
                                                       ChoiceIcon mainIcon) override;
    QCoro::Task<std::optional<PickedFile>> openFile(QList<engine::FileTypeGroup> typeGroups) override;
    QCoro::Task<std::optional<QColor>> pickColor(std::optional<QColor> current) override;

private:
    // Shared by choose and chooseWithMainIcon; an empty mainIcon gives a main button without an
    // icon.
    QCoro::Task<std::optional<int>> askChoice(QString title, QString message, QStringList choices,
                                              std::optional<ChoiceIcon> mainIcon);
    // Held by reference, so the context must outlive this object.
    EngineContext &_context;
    // Becomes null when the widget is destroyed, which is what the methods test before opening
    // something over it.
    QPointer<QWidget> _anchor;
    ProgressHandle _nextHandle = 0;
    // Holds the dialogs shown and not yet closed. The pointers are weak, so an entry can outlast
    // its dialog.
    QHash<ProgressHandle, QPointer<ProgressDialog>> _progress;
};

} // namespace palvero
