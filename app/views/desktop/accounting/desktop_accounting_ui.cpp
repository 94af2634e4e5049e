#include "views/desktop/accounting/desktop_accounting_ui.h"

#include "global/engine_context.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/navigator.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/toast.h"
#include "utils/save_bytes_to_user_location.h"

namespace palvero {

DesktopAccountingUi::DesktopAccountingUi(EngineContext &context, QWidget *anchor) : _context(context), _anchor(anchor) {}

DesktopAccountingUi::~DesktopAccountingUi()
{
    for (const QPointer<ProgressDialog> &dialog : std::as_const(_progress)) {
        if (dialog)
            dialog->finish();
    }
}

QCoro::Task<bool> DesktopAccountingUi::confirm(QString title, QString message, QString confirmText, QString cancelText)
{
    if (!_anchor)
        co_return false;
    auto asking = ConfirmDialog::ask(_anchor, title, message, confirmText, cancelText);
    co_return co_await asking;
}

AccountingUi::ProgressHandle DesktopAccountingUi::showProgress(QString message)
{
    const ProgressHandle handle = ++_nextHandle;
    if (_anchor)
        _progress.insert(handle, ProgressDialog::showOver(_anchor, message));
    return handle;
}

void DesktopAccountingUi::closeProgress(ProgressHandle handle)
{
    const QPointer<ProgressDialog> dialog = _progress.take(handle);
    if (dialog)
        dialog->finish();
}

void DesktopAccountingUi::snack(QString text)
{
    if (_anchor)
        showSnack(_anchor, text);
}

QCoro::Task<std::optional<QDate>> DesktopAccountingUi::pickDate(QDate initial)
{
    if (!_anchor)
        co_return std::nullopt;
    // Any day the calendar can show; without a day it opens on today.
    const QDate first(1900, 1, 1);
    const QDate last(9999, 12, 31);
    const QString confirm = _context.moduleText(QStringLiteral("accounting.ui.ok"));
    const QString cancel = _context.moduleText(QStringLiteral("accounting.ui.cancel"));
    auto picking = DatePickerDialog::pick(_anchor, initial.isValid() ? initial : QDate::currentDate(), first, last,
                                          confirm, cancel);
    co_return co_await picking;
}

QCoro::Task<std::optional<QString>> DesktopAccountingUi::saveFile(QByteArray bytes, QString suggestedName,
                                                                  QList<engine::FileTypeGroup> typeGroups)
{
    auto saving = saveBytesToUserLocation(_context, std::move(bytes), std::move(suggestedName), std::move(typeGroups));
    co_return co_await saving;
}

QCoro::Task<std::optional<QVariant>> DesktopAccountingUi::push(PageFactory page)
{
    Navigator *navigator = nullptr;
    for (QWidget *w = _anchor ? _anchor->parentWidget() : nullptr; w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<Navigator *>(w);
    if (!navigator)
        co_return std::nullopt;
    auto pushing = navigator->push(page());
    co_return co_await pushing;
}

} // namespace palvero
