#pragma once

// Pieces the invoice pages and the sales document pages share: labels, info blocks, text areas,
// the quiet setters that leave a field alone while it already shows the text, the editors'
// header, the status filter row of the lists and the template picker.

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractItemModel;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace palvero {

class AppLocalizations;
class ChipButton;
class CursorListController;
class FlowLayout;
class Spinner;
enum class LineIcon;


/// A drop-down whose shown entry ends in an ellipsis where it is wider than the field; the open
/// list shows the entries whole. It does not grow with its longest entry.
class ElidedComboBox final : public QComboBox {
public:
    explicit ElidedComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

QLabel *salesFieldLabel();
/// `button` shows `icon` (18 px) in its text colour; call it again after a palette change.
void setSalesButtonIcon(QAbstractButton *button, LineIcon icon);
/// What a tap field shows at its end: nothing, a search icon ("tapFieldEnd") or a small
/// progress ring ("tapFieldBusy").
enum class TapFieldEnd { none, search, loading };
/// A read-only field that opens a picker or a date dialog when clicked: its text at the start,
/// its end mark at its end.
QPushButton *salesTapField(const char *name);
void setSalesTapField(QPushButton *field, const QString &text, TapFieldEnd end);
/// The model's error text in the theme's error colour; hidden without one.
void showSalesError(QLabel *label, const std::optional<QString> &error);

/// A titled block of lines in a rounded frame: the editors' customer, sender and payment details.
/// The invoice variant drops blank lines and wraps the rest; the document variant keeps every
/// line, cuts the title and the lines with an ellipsis and fills its box with the surface colour.
class SalesInfoBlock final : public QFrame {
    Q_OBJECT
public:
    enum class Variant { invoice, document };

    explicit SalesInfoBlock(Variant variant, QWidget *parent = nullptr);
    Variant variant() const { return _variant; }
    /// The empty text, in the hint colour, stands in for no line.
    void setContent(const QString &title, const QStringList &lines, const QString &emptyText);
    QString title() const;
    /// The lines shown, or the empty text alone.
    QStringList shownLines() const;
    bool showsEmptyText() const { return _empty; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    Variant _variant;
    QLabel *_title;
    QVBoxLayout *_lines;
    QList<QLabel *> _lineLabels;
    bool _empty = false;
};

SalesInfoBlock *salesInfoBlock(const char *name, SalesInfoBlock::Variant variant = SalesInfoBlock::Variant::invoice);
void fillSalesInfoBlock(SalesInfoBlock *block, const QString &title, const QStringList &lines, const QString &emptyText);
/// "label: value", or empty without a value.
QString salesLabelled(const QString &label, const std::optional<QString> &value);
QPlainTextEdit *salesTextArea(const char *name, int minLines, int maxLines);
void setTextIfChanged(QLineEdit *field, const QString &text);
void setTextIfChanged(QPlainTextEdit *field, const QString &text);
/// The customer's details under its name, or the prompt to choose one.
void fillSalesCustomerBlock(SalesInfoBlock *block, const std::optional<mervane_shared::Customer> &customer,
                            const AppLocalizations &texts);
/// The selected company as the sender, or that there is no company data.
void fillSalesSenderBlock(SalesInfoBlock *block, const std::optional<mervane_shared::Company> &company,
                          const AppLocalizations &texts);

/// The right half of an editor's header: the big right-aligned title field, the sender block
/// "senderBlock" and the grey id line.
struct SalesTitleColumn {
    QVBoxLayout *column;
    QLineEdit *title;
    SalesInfoBlock *sender;
    QLabel *idLine;
};
SalesTitleColumn salesTitleColumn(const char *titleName, const char *idLineName,
                                  SalesInfoBlock::Variant variant = SalesInfoBlock::Variant::invoice);

/// The template choice, the header text and the subject, added to `layout` in this order.
struct SalesTemplateAndTexts {
    QLabel *templateLabel;
    QPushButton *templateField;
    QLabel *templateHint;
    QLabel *headerLabel;
    QPlainTextEdit *headerText;
    QLabel *subjectLabel;
    QLineEdit *subject;
};
SalesTemplateAndTexts addSalesTemplateAndTexts(QVBoxLayout *layout);
/// The template field shows "Auto" or the chosen template's name (a ring while the templates
/// load); the hint names the template "Auto" stands for.
void showSalesTemplateChoice(QPushButton *field, QLabel *hint, const QList<mervane_shared::DocumentTemplate> &templates,
                             const QString &selectedId, const std::optional<QString> &autoId, bool loading);

/// One checkable chip per invoice status ("statusChip_<status>", appended to `chips`) and the
/// show-all toggle "statusToggleAll", which it returns, wired to the list's status filter.
QToolButton *addSalesStatusChips(FlowLayout *flow, CursorListController &list, QList<ChipButton *> &chips);

/// What `addSalesListFrame` builds.
struct SalesListFrame {
    QLabel *title;
    QPushButton *newButton;
    QLineEdit *search;
    QAction *searchIcon;
    QToolButton *refresh;
    QToolButton *toggleAll;
    QStackedWidget *body;
    Spinner *loading;
    QLabel *error;
    QWidget *tableArea;
    QTableView *table;
    Spinner *loadingMore;
};
/// A sales list page's frame, added to `root`: the title row with the new button `newButtonName`,
/// the search row with Refresh, the status chips, and the body, which shows a spinner, the error,
/// or the table of `model` with a spinner for the next batch under it. The rest is named
/// "<prefix>SearchField", "<prefix>RefreshButton", "<prefix>ListLoading", "<prefix>ListError",
/// "<prefix>Table" and "<prefix>ListLoadingMore". Refresh, typing, header clicks and scrolling
/// drive `list`. Rows are `rowHeight` high; columns start `widths` wide, and `stretchColumn`
/// takes the width left over.
SalesListFrame addSalesListFrame(QWidget *page, QVBoxLayout *root, const QString &prefix, const QString &newButtonName,
                                 CursorListController &list, QList<ChipButton *> &chips, QAbstractItemModel *model,
                                 int rowHeight, const QList<int> &widths, int stretchColumn);

/// The icons of the title, search and filter rows and the rule under the table's header in the
/// theme's colours.
void applySalesListIcons(const SalesListFrame &frame);
/// The texts every sales list shows alike: the search label, the refresh tooltip, the chips.
void applySalesListTexts(const SalesListFrame &frame, const QList<ChipButton *> &chips, const AppLocalizations &texts);
/// The frame from the list's state: buttons disabled while a reset load runs, the chips and the
/// all-statuses toggle, the sort arrow, and the spinner, error or table.
void syncSalesListFrame(const SalesListFrame &frame, const QList<ChipButton *> &chips,
                        const CursorListController &list, const AppLocalizations &texts);

} // namespace palvero
