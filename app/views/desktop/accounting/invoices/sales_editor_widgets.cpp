#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace palvero {

QLabel *salesFieldLabel()
{
    auto *label = new QLabel;
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

QLabel *salesInfoBlock(const char *name)
{
    auto *block = new QLabel;
    block->setObjectName(QString::fromLatin1(name));
    block->setTextFormat(Qt::RichText);
    block->setWordWrap(true);
    block->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    block->setContentsMargins(12, 12, 12, 12);
    block->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgba(127,127,127,0.45); border-radius: 10px; }"));
    return block;
}

void fillSalesInfoBlock(QLabel *block, const QString &title, const QStringList &lines, const QString &emptyText)
{
    QStringList shown;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            shown << line.toHtmlEscaped();
    }
    QString html = QStringLiteral("<div style='font-weight:600'>") + title.toHtmlEscaped() + QStringLiteral("</div>");
    html += shown.isEmpty() ? QStringLiteral("<div style='color:gray'>") + emptyText.toHtmlEscaped() + QStringLiteral("</div>")
                            : QStringLiteral("<div>") + shown.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
    block->setText(html);
}

QString salesLabelled(const QString &label, const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty() ? label + QStringLiteral(": ") + *value : QString();
}

QPlainTextEdit *salesTextArea(const char *name, int minLines, int maxLines)
{
    auto *area = new QPlainTextEdit;
    area->setTabChangesFocus(true);
    area->setObjectName(QString::fromLatin1(name));
    const int line = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(line * minLines + 14);
    area->setMaximumHeight(line * maxLines + 14);
    return area;
}

void setTextIfChanged(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

void setTextIfChanged(QPlainTextEdit *field, const QString &text)
{
    if (field->toPlainText() != text)
        field->setPlainText(text);
}

QToolButton *addSalesStatusChips(FlowLayout *flow, CursorListController &list, QList<ChipButton *> &chips)
{
    for (const QString &status : InvoiceListViewModel::statusWireTexts()) {
        auto *chip = new ChipButton(QString());
        chip->setObjectName(QStringLiteral("statusChip_") + status);
        chip->setCheckable(true);
        chip->setProperty("status", status);
        QObject::connect(chip, &QAbstractButton::clicked, chip,
                         [&list, status](bool checked) { list.setStatusSelected(status, checked); });
        flow->addWidget(chip);
        chips.append(chip);
    }
    auto *toggleAll = new QToolButton;
    toggleAll->setObjectName(QStringLiteral("statusToggleAll"));
    QObject::connect(toggleAll, &QToolButton::clicked, toggleAll, [&list] { list.toggleAllStatuses(); });
    flow->addWidget(toggleAll);
    return toggleAll;
}

} // namespace palvero
