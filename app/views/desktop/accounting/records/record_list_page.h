#pragma once

#include "toolkit/line_icon.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace palvero {

class RecordListDelegate;
class RecordListModel;
class RecordPageController;
class RecordSearchProxy;
class SessionLog;
class Spinner;

/// The texts of a list-layout page, asked again on every language change.
struct RecordListTexts {
    std::function<QString()> title;
    std::function<QString()> newText;
    std::function<QString()> searchLabel;
};

/**
 * The list layout of an accounting record page: a header with the title, the new-record button
 * and refresh; a search field; the error line; and a card that holds the spinner while loading,
 * else the matching entries. Widgets are named after `name` ("<name>NewButton",
 * "<name>RefreshButton", "<name>SearchField", "<name>ErrorLine", "<name>List", "<name>Loading").
 */
class RecordListPage final : public QWidget {
    Q_OBJECT
public:
    RecordListPage(const QString &name, RecordPageController &page, RecordListModel &model, SessionLog &log,
                   RecordListTexts texts, QWidget *parent = nullptr);

    RecordSearchProxy &proxy() const { return *_proxy; }
    QLineEdit *searchField() const { return _search; }
    QListView *list() const { return _list; }
    QPushButton *newButton() const { return _new; }
    QToolButton *refreshButton() const { return _refresh; }
    QLabel *errorLine() const { return _error; }

    void applyTexts();

Q_SIGNALS:
    void newRequested();
    /// The edit button of the entry for the controller's record `row`.
    void editRequested(int row);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncSearchLabel();
    void sync();

    RecordPageController &_page;
    RecordListModel &_model;
    RecordListTexts _texts;
    RecordSearchProxy *_proxy;
    RecordListDelegate *_delegate;
    QLabel *_title;
    QPushButton *_new;
    QToolButton *_refresh;
    QLineEdit *_search;
    /// The search field's label once it floats above the text (focused or filled).
    QLabel *_searchLabel;
    QToolButton *_clear;
    QLabel *_error;
    QStackedWidget *_content;
    Spinner *_spinner;
    QListView *_list;
};

} // namespace palvero
