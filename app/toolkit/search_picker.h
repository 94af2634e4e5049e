#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace palvero {

class SearchPickerFilter;
class SearchPickerPopup;

/// A drop-down whose pop-up list has a search box. Closed it shows a field label above the
/// chosen entry's text; opened, a panel below it (at most `kMaxPopupHeight` high) lists the
/// owner's items, filtered as the owner's `Filter` says on each keystroke.
///
/// The owner fills the items when `aboutToOpen` asks; meanwhile `setBusy` shows a spinner in
/// place of the list. With no item left to show, the panel shows the message (a load's error)
/// or else the empty text.
class SearchPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPopupHeight = 350;
    /// Whether the item at `row` passes the search text as typed.
    using Filter = std::function<bool(int row, const QString &search)>;

    explicit SearchPicker(QWidget *parent = nullptr);
    ~SearchPicker() override;

    void setFieldLabel(const QString &label);
    void setDisplayText(const QString &text);
    QString displayText() const;
    void setSearchHint(const QString &hint);
    void setEmptyText(const QString &text);
    void setFilter(Filter filter);

    /// Replaces the items; `keys` name them in `chosen`.
    void setItems(const QStringList &labels, const QStringList &keys);
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);

    void openPopup();
    void closePopup();
    bool isPopupOpen() const;

    QLineEdit *searchField() const;
    QListView *list() const;
    /// The labels the list shows now, in order.
    QStringList shownLabels() const;
    /// The text the panel shows in place of the list; empty while the list or the spinner shows.
    QString panelText() const;
    bool isShowingSpinner() const;
    /// Chooses the shown entry at `row` as a click would.
    void chooseShown(int row);

Q_SIGNALS:
    void aboutToOpen();
    void chosen(const QString &key);

protected:
    void changeEvent(QEvent *event) override;

private:
    void syncPanel();

    QLabel *_label;
    QToolButton *_field;
    SearchPickerPopup *_popup = nullptr;
    QStandardItemModel *_model;
    SearchPickerFilter *_proxy;
    QString _emptyText;
    std::optional<QString> _message;
    bool _busy = false;
};

} // namespace palvero
