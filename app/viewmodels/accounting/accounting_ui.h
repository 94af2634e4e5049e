#pragma once

#include "engine/file_dialogs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace palvero {

/// What the accounting pages ask of the screen around them: a question, a progress dialog
/// closed by its handle, a transient message, a date, a file to save, and a page pushed with a
/// result. Flows hold this interface, so tests answer it with a recorder and no dialog opens.
class AccountingUi {
public:
    using ProgressHandle = quint64;
    using PageFactory = std::function<QWidget *()>;

    virtual ~AccountingUi() = default;

    /// Whether the user confirmed; closing the question counts as no.
    virtual QCoro::Task<bool> confirm(QString title, QString message, QString confirmText, QString cancelText) = 0;
    /// Shows a progress dialog the user cannot dismiss; only `closeProgress` with its handle closes it.
    virtual ProgressHandle showProgress(QString message) = 0;
    /// Closes that dialog; a handle that is closed already is ignored.
    virtual void closeProgress(ProgressHandle handle) = 0;
    /// A transient message of 4 s at the foot of the window.
    virtual void snack(QString text) = 0;
    /// The chosen date, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QDate>> pickDate(QDate initial) = 0;
    /// The saved path, or none when the user cancelled; a failed write is thrown.
    virtual QCoro::Task<std::optional<QString>> saveFile(QByteArray bytes, QString suggestedName,
                                                         QList<engine::FileTypeGroup> typeGroups) = 0;
    /// Shows the page made by `page` above the current one and completes with what it is
    /// popped with.
    virtual QCoro::Task<std::optional<QVariant>> push(PageFactory page) = 0;
};

} // namespace palvero
