#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QKeyEvent;
class QMenu;
class QModelIndex;
class QPoint;
class QToolButton;
class QWidget;

namespace palvero {

/// One of a row's actions as its button offers it: the same text, and disabled where the button is.
struct RowAction {
    QString text;
    bool enabled = true;
    std::function<void()> run;
    /// Names the menu entry, so that tests can find it.
    QString objectName = {};
    /// A switch of the row: a checkable entry, checked while the switch is on.
    std::optional<bool> checked = {};
};

/// The keys that open a row's action menu: the Menu key and Shift+F10.
bool isRowMenuKey(const QKeyEvent &event);
/// Pops `actions` up as a menu at `globalAt`, without waiting for it: a child of `parent` named
/// "rowActionsMenu", deleted once closed, its first enabled entry active so that Return takes it.
QMenu *popupRowActions(QWidget *parent, const QList<RowAction> &actions, const QPoint &globalAt);
/// Pops the menu of a row's menu button up below it, without waiting for it, its first entry
/// active; nothing while the button is hidden or disabled.
void popupButtonMenu(QToolButton *button);

/// Lets the keyboard reach what a delegate paints on the rows of an item view. The arrow keys
/// move the current row as the view does; Enter and Return run the current row's main action;
/// the Menu key and Shift+F10 offer the row's actions as a menu below the row. In a view that
/// selects nothing, the current row is outlined while the view has the focus.
class ItemViewRowActions final : public QObject {
public:
    using Open = std::function<void(const QModelIndex &)>;
    using Actions = std::function<QList<RowAction>(const QModelIndex &)>;

    /// `open` may be empty where the rows have no main action; the helper is a child of `view`.
    ItemViewRowActions(QAbstractItemView *view, Open open, Actions actions);

    /// The current row's menu, or none when there is no current row or it has no actions.
    QMenu *showMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *_view;
    Open _open;
    Actions _actions;
    QWidget *_outline;
    std::function<void()> _followModel;
};

/// Rows of a list built from widgets, reachable from the keyboard: each row takes the focus (by
/// Tab or a click) and shows it; Up and Down move the focus to the neighbour row; Enter, Return
/// and a click on the row run its main action; the Menu key and Shift+F10 open its menu.
class KeyboardRows final : public QObject {
public:
    /// `shownRows` gives the rows in the order shown; only visible ones are stepped through.
    explicit KeyboardRows(std::function<QList<QWidget *>()> shownRows, QObject *parent = nullptr);

    /// Either action may be empty; a row removes itself when it is destroyed.
    void addRow(QWidget *row, std::function<void()> open, std::function<void()> showMenu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handlers {
        std::function<void()> open;
        std::function<void()> showMenu;
    };
    bool keyPress(QWidget *row, const Handlers &handlers, QKeyEvent *event);
    void step(QWidget *row, int by);

    std::function<QList<QWidget *>()> _shownRows;
    QHash<QObject *, Handlers> _rows;
    // The row a press started on: a click is a press and a release on the same row. A double
    // click's second release is no second click.
    QPointer<QWidget> _pressed;
};

} // namespace palvero
