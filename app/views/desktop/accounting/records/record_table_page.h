#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class RecordActionsDelegate;
class RecordErrorCard;
class RecordPageController;
class RecordTableModel;
class SessionLog;
class Spinner;

/// The texts of a table-layout page, asked again on every language change; an empty
/// `emptyText` means the page shows its (empty) table instead.
struct RecordTableTexts {
    std::function<QString()> title;
    std::function<QString()> addText;
    std::function<QString()> emptyText;
};

/**
 * The table layout of an accounting record page: a header with the title, refresh and add; the
 * error card while an error is set; and the content: the spinner while loading, else the empty
 * text when there are no records, else the table with its row buttons. Widgets are named after
 * `name` ("<name>RefreshButton", "<name>AddButton", "<name>ErrorCard", "<name>Table",
 * "<name>Empty", "<name>Loading"). `header` is where a page puts its filter switches.
 */
class RecordTablePage final : public QWidget {
    Q_OBJECT
public:
    RecordTablePage(const QString &name, RecordPageController &page, RecordTableModel &model, SessionLog &log,
                    RecordTableTexts texts, QWidget *parent = nullptr);

    QTableView *table() const { return _table; }
    QPushButton *addButton() const { return _add; }
    QPushButton *refreshButton() const { return _refresh; }
    RecordErrorCard *errorCard() const { return _errorCard; }
    QLabel *emptyLabel() const { return _empty; }
    QWidget *headerExtras() const { return _extras; }

    void applyTexts();
    /// Puts `header` where the header row stood: the frame's title and extras are hidden, and
    /// refresh and add leave the row for `header` to hold (they keep their work and state).
    void replaceHeader(QWidget *header);
    /// Puts the table on a card at least `width` px wide, in an area that scrolls horizontally
    /// (the table itself scrolls its rows).
    void setMinimumTableWidth(int width);

Q_SIGNALS:
    void addRequested();
    void editRequested(int row);
    void deleteRequested(int row);

private:
    void sync();

    RecordPageController &_page;
    RecordTableModel &_model;
    RecordTableTexts _texts;
    RecordActionsDelegate *_delegate;
    QLabel *_title;
    QHBoxLayout *_headerRow = nullptr;
    QWidget *_extras;
    QPushButton *_refresh;
    QPushButton *_add;
    RecordErrorCard *_errorCard;
    QStackedWidget *_content;
    Spinner *_spinner;
    QLabel *_empty;
    QTableView *_table;
    /// What the content shows for the rows: the table, or the card area holding it.
    QWidget *_tableArea;
};

} // namespace palvero
