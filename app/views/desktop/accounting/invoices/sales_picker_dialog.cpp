#include "views/desktop/accounting/invoices/sales_picker_dialog.h"

#include "toolkit/dialog_host.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr int kValueRole = Qt::UserRole + 1;

void addRow(QListWidget *list, const SalesPickerDialog::Row &row)
{
    const QString text = row.subtitle.isEmpty() ? row.title : row.title + u'\n' + row.subtitle;
    auto *item = new QListWidgetItem(row.icon.isEmpty() ? text : row.icon + QStringLiteral("  ") + text, list);
    if (row.value)
        item->setData(kValueRole, *row.value);
    else
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
}

} // namespace

SalesPickerDialog::SalesPickerDialog(const QString &title, const QString &searchHint, const QString &cancelText,
                                     Fill fill, QWidget *parent)
    : QDialog(parent), _fill(std::move(fill)), _note(new QLabel), _search(new QLineEdit), _rows(new QListWidget)
{
    setObjectName(QStringLiteral("salesPickerDialog"));
    setWindowTitle(title);
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title);
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    _note->setObjectName(QStringLiteral("pickerNote"));
    _note->setWordWrap(true);
    _note->hide();
    layout->addWidget(_note);
    _search->setObjectName(QStringLiteral("pickerSearch"));
    _search->setPlaceholderText(QStringLiteral("\u2315 ") + searchHint);
    layout->addWidget(_search);
    _rows->setObjectName(QStringLiteral("pickerRows"));
    _rows->setMinimumHeight(320);
    layout->addWidget(_rows, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setFlat(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_search, &QLineEdit::textChanged, this, &SalesPickerDialog::refill);
    connect(_rows, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant value = item->data(kValueRole);
        if (!value.isValid())
            return;
        _chosen = value.toString();
        accept();
    });
    refill();
}

void SalesPickerDialog::setNote(const QString &text)
{
    _note->setText(text);
    _note->setVisible(!text.isEmpty());
}

void SalesPickerDialog::refill()
{
    const Content content = _fill(_search->text());
    _rows->clear();
    for (const Row &row : content.fixedRows)
        addRow(_rows, row);
    if (!content.fixedRows.isEmpty()) {
        auto *divider = new QListWidgetItem(_rows);
        divider->setFlags(Qt::NoItemFlags);
        divider->setSizeHint(QSize(1, 6));
    }
    for (const Row &row : content.rows)
        addRow(_rows, row);
    if (content.rows.isEmpty() && !content.emptyText.isEmpty()) {
        auto *empty = new QListWidgetItem(content.emptyText, _rows);
        empty->setFlags(Qt::NoItemFlags);
    }
}

QCoro::Task<std::optional<QString>> SalesPickerDialog::pick(QWidget *anchor, SalesPickerDialog *dialog)
{
    QPointer<SalesPickerDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(anchor, dialog);
    const int result = co_await std::move(waiting);
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return guard->chosen();
}

} // namespace palvero
