#include "views/desktop/accounting/templates/template_list_pane.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "viewmodels/accounting/templates/document_templates_view_model.h"
#include "views/desktop/accounting/templates/template_icons.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::DocumentTemplate;

namespace {

// One row of the list: icon, title, subtitle and the dirty dot.
class TemplateListRow final : public QFrame {
public:
    TemplateListRow(const QString &icon, const QColor &iconColour, const QString &title, const QString &subtitle,
                bool selected, bool dirtyDot, std::function<void()> onClick)
        : _onClick(std::move(onClick))
    {
        setProperty("selected", selected);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(_onClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);
        auto *leading = new QLabel(icon);
        leading->setObjectName(QStringLiteral("templateRowIcon"));
        if (iconColour.isValid())
            leading->setStyleSheet(QStringLiteral("color: %1;").arg(iconColour.name()));
        row->addWidget(leading);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("templateRowTitle"));
        titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
        texts->addWidget(titleLabel);
        auto *subtitleLabel = new QLabel(subtitle);
        subtitleLabel->setObjectName(QStringLiteral("templateRowSubtitle"));
        subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(subtitleLabel);
        row->addLayout(texts, 1);
        if (dirtyDot) {
            auto *dot = new QLabel(template_glyphs::dirtyDot);
            dot->setObjectName(QStringLiteral("templateRowDirtyDot"));
            row->addWidget(dot);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick &&
            isEnabled())
            _onClick();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onClick;
};

QString templateRowSubtitle(const DocumentTemplate &entry)
{
    QStringList parts;
    const QString docType = entry.docType.value_or(QString()).trimmed();
    if (!docType.isEmpty())
        parts.append(docType);
    if (!entry.active)
        parts.append(QStringLiteral("inactive"));
    return parts.join(QStringLiteral(" • "));
}

QString templateRowSelectedStyle(const QString &objectName, const ThemeColors &colours)
{
    return QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
        .arg(objectName, colours.secondaryContainer.name(QColor::HexArgb));
}

} // namespace

TemplateListPane::TemplateListPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent)
    : QFrame(parent), _model(model), _log(log), _refresh(new QToolButton), _new(new QToolButton),
      _showInactive(new ToggleSwitch), _search(new QLineEdit), _clear(new QToolButton), _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows))
{
    setObjectName(QStringLiteral("templateListPane"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Templates"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(title, 1);
    _refresh->setObjectName(QStringLiteral("templatesRefreshButton"));
    _refresh->setText(template_glyphs::refresh);
    _refresh->setToolTip(QStringLiteral("Refresh"));
    header->addWidget(_refresh);
    _new->setObjectName(QStringLiteral("templatesNewButton"));
    _new->setText(template_glyphs::add);
    _new->setToolTip(QStringLiteral("New"));
    header->addWidget(_new);
    layout->addLayout(header);

    auto *inactiveRow = new QHBoxLayout;
    inactiveRow->addWidget(new QLabel(QStringLiteral("Show inactive")), 1);
    _showInactive->setObjectName(QStringLiteral("templatesShowInactiveSwitch"));
    inactiveRow->addWidget(_showInactive);
    layout->addLayout(inactiveRow);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    auto *searchIcon = new QLabel(template_glyphs::search);
    searchRow->addWidget(searchIcon);
    _search->setObjectName(QStringLiteral("templatesSearchField"));
    _search->setPlaceholderText(QStringLiteral("Search templates…"));
    searchRow->addWidget(_search, 1);
    _clear->setObjectName(QStringLiteral("templatesSearchClear"));
    _clear->setText(template_glyphs::clear);
    _clear->setToolTip(QStringLiteral("Clear"));
    searchRow->addWidget(_clear);
    layout->addLayout(searchRow);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("templatesRowsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(2);
    _rowsLayout->addStretch();
    scroll->setWidget(_rows);
    layout->addWidget(scroll, 1);

    connect(_refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(_model.reload(), _log, QStringLiteral("Document templates reload")); });
    connect(_new, &QToolButton::clicked, this,
            [this] { fireAndForget(_model.newTemplate(), _log, QStringLiteral("New document template")); });
    connect(_showInactive, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != _model.showInactive())
            fireAndForget(_model.setShowInactive(on), _log, QStringLiteral("Document templates reload"));
    });
    connect(_search, &QLineEdit::textChanged, this, [this] {
        _clear->setVisible(!_search->text().trimmed().isEmpty());
        rebuildRows();
    });
    connect(_clear, &QToolButton::clicked, _search, &QLineEdit::clear);
    connect(&_model, &ChangeNotifier::changed, this, &TemplateListPane::sync);
    _clear->setVisible(false);
    sync();
}

QStringList TemplateListPane::rowIds() const
{
    QStringList ids;
    for (int i = 0; i < _rowsLayout->count(); ++i) {
        if (QWidget *row = _rowsLayout->itemAt(i)->widget())
            ids.append(row->property("templateId").toString());
    }
    return ids;
}

void TemplateListPane::sync()
{
    const bool busy = _model.busy();
    _refresh->setEnabled(!busy);
    _new->setEnabled(!busy);
    _showInactive->setEnabled(!busy);
    {
        const QSignalBlocker blocker(_showInactive);
        _showInactive->setChecked(_model.showInactive());
    }
    rebuildRows();
}

void TemplateListPane::rebuildRows()
{
    while (_rowsLayout->count() > 1) {
        QLayoutItem *item = _rowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    const ThemeColors colours = themeColorsOf(this);
    const auto &selected = _model.selected();
    const QString selectedId = selected ? selected->id.value_or(QString()).trimmed() : QString();
    int at = 0;
    if (_model.selectedIsNew()) {
        const QString name = _model.field(DocumentTemplatesViewModel::Field::name).trimmed();
        auto *row = new TemplateListRow(template_glyphs::editNote, QColor(),
                                    name.isEmpty() ? QStringLiteral("New template (unsaved)") : name,
                                    QStringLiteral("Unsaved draft"), true, _model.dirty(), nullptr);
        row->setObjectName(QStringLiteral("unsavedTemplateListRow"));
        row->setStyleSheet(templateRowSelectedStyle(row->objectName(), colours));
        row->setProperty("templateId", QString());
        _rowsLayout->insertWidget(at++, row);
    }
    const bool busy = _model.busy();
    for (const DocumentTemplate &entry : filterTemplatesForSearch(_model.templates(), _search->text())) {
        const QString id = entry.id.value_or(QString()).trimmed();
        const bool isSelected = !selectedId.isEmpty() && id == selectedId;
        auto *row = new TemplateListRow(entry.isDefault ? template_glyphs::starFilled : template_glyphs::document,
                                    entry.isDefault ? colours.primary : QColor(),
                                    entry.name.isEmpty() ? QStringLiteral("—") : entry.name, templateRowSubtitle(entry),
                                    isSelected, isSelected && _model.dirty(), [this, entry] {
                                        fireAndForget(_model.openTemplate(entry), _log,
                                                      QStringLiteral("Select document template"));
                                    });
        row->setObjectName(QStringLiteral("templateRow_") + id);
        row->setProperty("templateId", id);
        if (isSelected)
            row->setStyleSheet(templateRowSelectedStyle(row->objectName(), colours));
        row->setEnabled(!busy);
        _rowsLayout->insertWidget(at++, row);
    }
}

} // namespace palvero
