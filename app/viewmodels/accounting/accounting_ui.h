#pragma once

#include "engine/file_dialogs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QColor>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace palvero {

/// What the accounting pages ask of the screen around them: a question, a progress dialog
/// closed by its handle, a transient message, a date, a file to save, and a page pushed with a
/// result. Flows hold this interface, so tests answer it with a recorder and no dialog opens.
class AccountingUi {
public:
    using ProgressHandle = quint64;
    using PageFactory = std::function<QWidget *()>;
    /// An icon a question's main button may carry.
    enum class ChoiceIcon { save };
    /// A file the user picked: its name (no folder) and its bytes.
    struct PickedFile {
        QString name;
        QByteArray bytes;
    };

    virtual ~AccountingUi() = default;

    /// Whether the user confirmed; closing the question counts as no.
    virtual QCoro::Task<bool> confirm(QString title, QString message, QString confirmText, QString cancelText) = 0;
    /// The same question for removing something: the confirming button carries a bin.
    virtual QCoro::Task<bool> confirmRemoval(QString title, QString message, QString confirmText, QString cancelText)
    {
        return confirm(std::move(title), std::move(message), std::move(confirmText), std::move(cancelText));
    }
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
    /// The index of the button chosen among `choices` (shown in that order, the last as the
    /// main one), or none when the question was closed without a choice.
    virtual QCoro::Task<std::optional<int>> choose(QString title, QString message, QStringList choices)
    {
        Q_UNUSED(title) Q_UNUSED(message) Q_UNUSED(choices)
        co_return std::nullopt;
    }
    /// As `choose`, with `mainIcon` on the main button.
    virtual QCoro::Task<std::optional<int>> chooseWithMainIcon(QString title, QString message, QStringList choices,
                                                               ChoiceIcon mainIcon)
    {
        Q_UNUSED(mainIcon)
        return choose(std::move(title), std::move(message), std::move(choices));
    }
    /// The file picked in the open dialog, read whole; none when the user cancelled. A file that
    /// cannot be read is thrown.
    virtual QCoro::Task<std::optional<PickedFile>> openFile(QList<engine::FileTypeGroup> typeGroups)
    {
        Q_UNUSED(typeGroups)
        co_return std::nullopt;
    }
    /// A colour picked from the palette, starting at `current`; none when cancelled.
    virtual QCoro::Task<std::optional<QColor>> pickColor(std::optional<QColor> current)
    {
        Q_UNUSED(current)
        co_return std::nullopt;
    }
};

} // namespace palvero
