#pragma once

#include "toolkit/line_icon.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;

namespace palvero {

/// The frame of the editors' search dialogs: a title, a search field that re-filters the rows at
/// every change, the rows and "Cancel"; 560 wide. Choosing a row closes it with the row's value.
class SalesPickerDialog final : public QDialog {
    Q_OBJECT
public:
    /// `plain` rows carry an icon; `boxed` rows are dense, without icons, in a bordered box with a
    /// divider between every two rows.
    enum class Look { plain, boxed };
    struct Row {
        QString title;
        QString subtitle;
        std::optional<LineIcon> icon;
        /// None: the row is shown but cannot be chosen.
        std::optional<QString> value;
        /// The icon in the theme's primary colour instead of the muted one.
        bool accent = false;
    };
    /// The first rows (before a divider), then the filtered rows, or `emptyText` (centred)
    /// without any.
    struct Content {
        QList<Row> fixedRows;
        QList<Row> rows;
        QString emptyText;
    };
    using Fill = std::function<Content(const QString &query)>;
    /// What the list's items hold beside their display text (title and subtitle on two lines).
    static constexpr int kValueRole = Qt::UserRole + 1;
    static constexpr int kTitleRole = Qt::UserRole + 2;
    static constexpr int kSubtitleRole = Qt::UserRole + 3;
    /// The row's `LineIcon` as an int; absent without an icon.
    static constexpr int kIconRole = Qt::UserRole + 4;
    static constexpr int kAccentRole = Qt::UserRole + 5;

    SalesPickerDialog(const QString &title, const QString &searchHint, const QString &cancelText, Fill fill,
                      Look look = Look::plain, QWidget *parent = nullptr);

    std::optional<QString> chosen() const { return _chosen; }
    QLineEdit *searchField() const { return _search; }
    /// A line above the search field; hidden while empty.
    void setNote(const QString &text);
    QListWidget *rows() const { return _rows; }
    void refill();

    /// Opens the dialog over the window of `anchor`; none when it closed without a choice.
    static QCoro::Task<std::optional<QString>> pick(QWidget *anchor, SalesPickerDialog *dialog);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    Fill _fill;
    Look _look;
    QLabel *_note;
    QLineEdit *_search;
    QAction *_searchIcon = nullptr;
    QListWidget *_rows;
    std::optional<QString> _chosen;
};

} // namespace palvero
