/*
 * Shows the model's template rows as pairs of dropdowns with a remove button, and hands each
 * choice back to the model. User actions only call the model; its change signal runs sync(), which
 * rewrites header, error text and rows from the model's state. Widgets and model rows are matched
 * by position alone, so sync() first brings both lists to the same length and then refills each
 * row.
 */
#include "views/desktop/accounting/customers/customer_template_section.h"

#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/customers/customer_dialog_view_model.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// Replaces the entries and selects the one whose value equals `value`. A choice without a value is
// stored as an invalid QVariant, which valueAt() turns back into nullopt, so "no value" and an
// empty string stay distinct.
void fill(QComboBox *box, const QList<TemplateChoice> &choices, const std::optional<QString> &value)
{
    // Clearing and reselecting would otherwise emit currentIndexChanged on every refill.
    const QSignalBlocker quiet(box);
    box->clear();
    // Stays -1 when no choice matches, so the box shows nothing selected instead of the first
    // entry that addItem() selects by itself.
    int current = -1;
    for (const TemplateChoice &choice : choices) {
        box->addItem(choice.label, choice.value ? QVariant(*choice.value) : QVariant());
        if (choice.value == value)
            current = box->count() - 1;
    }
    box->setCurrentIndex(current);
}

// Reads back what fill() stored; an index outside the box gives an invalid QVariant and so
// nullopt.
std::optional<QString> valueAt(const QComboBox *box, int index)
{
    const QVariant value = box->itemData(index);
    return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

CustomerTemplateSection::CustomerTemplateSection(CustomerDialogViewModel &model, SessionLog &log, QWidget *parent)
    : QWidget(parent),
      _model(model),
      _refresh(new QToolButton),
      _add(new QToolButton),
      _error(new QLabel),
      _spinner(new Spinner(nullptr, 22)),
      _none(new QLabel(QStringLiteral("No overrides (uses company defaults).")))
{
    setObjectName(QStringLiteral("customerTemplateSection"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 4, 0, 4);
    root->setSpacing(6);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Document templates per type"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    _refresh->setObjectName(QStringLiteral("customerTemplatesRefresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    _refresh->setToolTip(QStringLiteral("Refresh templates"));
    header->addWidget(_refresh);
    _add->setObjectName(QStringLiteral("customerTemplatesAdd"));
    setRecordButtonIcon(_add, LineIcon::add);
    _add->setToolTip(QStringLiteral("Add"));
    header->addWidget(_add);
    root->addLayout(header);
    _error->setObjectName(QStringLiteral("customerTemplatesError"));
    _error->setWordWrap(true);
    root->addWidget(_error);
    _spinner->setObjectName(QStringLiteral("customerTemplatesLoading"));
    root->addWidget(_spinner, 0, Qt::AlignLeft);
    _none->setObjectName(QStringLiteral("customerTemplatesNone"));
    root->addWidget(_none);
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(6);
    root->addLayout(_rowsLayout);

    // `log` is captured by reference and, like the model, has to outlive this section.
    connect(_refresh, &QToolButton::clicked, this,
            [this, &log] { fireAndForget(_model.loadTemplates(), log, QStringLiteral("Customer templates load")); });
    connect(_add, &QToolButton::clicked, this, [this] { _model.addTemplateRow(); });
    connect(&_model, &ChangeNotifier::changed, this, &CustomerTemplateSection::sync);
    // The first fill cannot wait for a change signal, since the model may already hold rows.
    sync();
}

// Null past the last row; `row` must not be negative.
QComboBox *CustomerTemplateSection::docTypeBox(int row) const
{
    return row < _rows.size() ? _rows.at(row).docType : nullptr;
}

QComboBox *CustomerTemplateSection::templateBox(int row) const
{
    return row < _rows.size() ? _rows.at(row).templateChoice : nullptr;
}

// Builds the widgets of one row and ties its handlers to `index` for good. That holds because
// sync() adds and removes rows only at the end, so a widget never moves to another position. The
// new row has no parent until sync() puts it into the rows layout.
CustomerTemplateSection::Row CustomerTemplateSection::makeRow(int index)
{
    Row row{new QWidget, new QComboBox, new QComboBox, new QToolButton};
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto labelled = [&](const QString &label, QComboBox *box) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *caption = new QLabel(label);
        caption->setProperty("styleRole", QStringLiteral("inputLabel"));
        column->addWidget(caption);
        column->addWidget(box);
        // Adding the column to the row's layout makes caption and box children of row.widget, so
        // deleting that widget frees them too.
        layout->addLayout(column, 1);
    };
    row.docType->setObjectName(QStringLiteral("customerTemplateDocType_%1").arg(index));
    row.templateChoice->setObjectName(QStringLiteral("customerTemplateChoice_%1").arg(index));
    row.remove->setObjectName(QStringLiteral("customerTemplateRemove_%1").arg(index));
    labelled(QStringLiteral("Doc type"), row.docType);
    labelled(QStringLiteral("Template"), row.templateChoice);
    setRecordButtonIcon(row.remove, LineIcon::deleteOutline);
    row.remove->setToolTip(QStringLiteral("Remove"));
    layout->addWidget(row.remove, 0, Qt::AlignBottom);
    // Queued: the model's change rebuilds the entries of the box that is still emitting.
    connect(row.docType, &QComboBox::activated, this,
            [this, index, box = row.docType](int chosen) { _model.setRowDocType(index, valueAt(box, chosen)); },
            Qt::QueuedConnection);
    connect(row.templateChoice, &QComboBox::activated, this,
            [this, index, box = row.templateChoice](int chosen) { _model.setRowTemplate(index, valueAt(box, chosen)); },
            Qt::QueuedConnection);
    // Queued because removing a row can make sync() delete the very button that is still emitting.
    connect(row.remove, &QToolButton::clicked, this, [this, index] { _model.removeTemplateRow(index); },
            Qt::QueuedConnection);
    return row;
}

void CustomerTemplateSection::sync()
{
    // A running save or load locks every control here, so the rows cannot be edited meanwhile.
    const bool idle = !_model.saving() && !_model.templatesLoading();
    _refresh->setEnabled(idle);
    _add->setEnabled(idle && _model.canAddRow());
    _error->setVisible(_model.templatesError().has_value());
    _error->setText(_model.templatesError().value_or(QString()));
    paintAsError(_error);
    _spinner->setVisible(_model.templatesLoading());
    const QList<DocTemplateRow> &rows = _model.rows();
    _none->setVisible(!_model.templatesLoading() && rows.isEmpty());
    // Surplus widgets go from the end, whichever model row was removed: with three rows and row 0
    // gone, widget 2 is deleted and the loop below refills widgets 0 and 1 with the former rows 1
    // and 2.
    while (_rows.size() > rows.size())
        delete _rows.takeLast().widget;
    while (_rows.size() < rows.size()) {
        Row row = makeRow(int(_rows.size()));
        _rowsLayout->addWidget(row.widget);
        _rows.append(row);
    }
    // Both lists have the same length from here on, so one index serves both.
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = _rows.at(i);
        row.widget->setVisible(!_model.templatesLoading());
        fill(row.docType, docTypeChoices(rows, i), rows.at(i).docType);
        fill(row.templateChoice, templateChoices(rows.at(i), _model.templates()), rows.at(i).templateId);
        row.docType->setEnabled(idle);
        // A template can be chosen only once the row has a document type; one made of blanks
        // counts as none.
        row.templateChoice->setEnabled(idle && !rows.at(i).docType.value_or(QString()).trimmed().isEmpty());
        row.remove->setEnabled(idle);
    }
}

} // namespace palvero
