/*
 * Shows the document templates as a searchable list and keeps it in step with the view model. User
 * actions go to the model, and its changed signal comes back through sync, which updates the
 * controls and builds the rows anew. The search text stays in the line edit and is applied during
 * that rebuild, so typing filters the list without a reload. Colours are fixed when icons and rows
 * are made, which is why a palette or style change repeats both steps.
 */
#include "views/desktop/accounting/templates/template_list_pane.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "viewmodels/accounting/templates/document_templates_view_model.h"
#include "views/desktop/accounting/templates/template_icons.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::DocumentTemplate;

namespace {

// The small filled dot of an unsaved form: a circle of 10.
class TemplateDirtyDot final : public QWidget {
public:
    explicit TemplateDirtyDot(const QColor &colour) : _colour(colour) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the fill alone reaches the edge of the square; an outline would straddle
        // that edge and be clipped.
        painter.setPen(Qt::NoPen);
        painter.setBrush(_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _colour;
};

// One row of the list: icon, title, subtitle and the dirty dot. Title and subtitle wrap.
class TemplateListRow final : public QFrame {
public:
    TemplateListRow(const QPixmap &icon, const QString &title, const QString &subtitle, bool selected,
                    std::optional<QColor> dirtyDot, std::function<void()> onClick)
        : _onClick(std::move(onClick))
    {
        setProperty("selected", selected);
        setAttribute(Qt::WA_StyledBackground);
        // Reads the member, since the parameter of nearly the same name has already been moved
        // from. A row without a callback, such as the unsaved draft, keeps the arrow and ignores
        // clicks.
        setCursor(_onClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(12);
        auto *leading = new QLabel;
        leading->setObjectName(QStringLiteral("templateRowIcon"));
        leading->setPixmap(icon);
        row->addWidget(leading, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("templateRowTitle"));
        titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        auto *subtitleLabel = new QLabel(subtitle);
        subtitleLabel->setObjectName(QStringLiteral("templateRowSubtitle"));
        subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        subtitleLabel->setWordWrap(true);
        // Without a type or mark the subtitle is an empty line, so every row keeps two lines.
        subtitleLabel->ensurePolished();
        // Polishing comes first so that a font set by the style is in place before its line height
        // is measured.
        subtitleLabel->setMinimumHeight(subtitleLabel->fontMetrics().lineSpacing());
        texts->addWidget(subtitleLabel);
        row->addLayout(texts, 1);
        if (dirtyDot) {
            auto *dot = new TemplateDirtyDot(*dirtyDot);
            dot->setObjectName(QStringLiteral("templateRowDirtyDot"));
            row->addWidget(dot, 0, Qt::AlignVCenter);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The release must land inside the row, so dragging off before letting go cancels the
        // click. The callback runs last because it may lead to a rebuild that discards this row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick &&
            isEnabled())
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

// Joins the type and the inactive mark, leaving out what is missing: type " Invoice " on an
// inactive template gives "Invoice • inactive", and an active template without a type gives an
// empty string.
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

// The id selector ties the background to the row itself, so the labels inside do not pick it up.
// HexArgb keeps the alpha of the colour.
QString templateRowSelectedStyle(const QString &objectName, const ThemeColors &colours)
{
    return QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
        .arg(objectName, colours.secondaryContainer.name(QColor::HexArgb));
}

} // namespace

// _rowsLayout is constructed on _rows, so _rows has to be declared before it in the class. The
// widgets start without a parent and get their owner when their layout or the scroll area takes
// them in.
TemplateListPane::TemplateListPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent)
    : QFrame(parent), _model(model), _log(log), _refresh(new QToolButton), _new(new QToolButton),
      _showInactive(new ToggleSwitch), _search(new QLineEdit), _rows(new QWidget),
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
    _refresh->setToolTip(QStringLiteral("Refresh"));
    header->addWidget(_refresh);
    _new->setObjectName(QStringLiteral("templatesNewButton"));
    _new->setToolTip(QStringLiteral("New"));
    header->addWidget(_new);
    layout->addLayout(header);

    auto *inactiveRow = new QHBoxLayout;
    inactiveRow->addWidget(new QLabel(QStringLiteral("Show inactive")), 1);
    _showInactive->setObjectName(QStringLiteral("templatesShowInactiveSwitch"));
    inactiveRow->addWidget(_showInactive);
    layout->addLayout(inactiveRow);

    _search->setObjectName(QStringLiteral("templatesSearchField"));
    _search->setPlaceholderText(QStringLiteral("Search templates…"));
    // Both search actions start with an empty icon, which applyIcons fills in at the end of the
    // constructor.
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    _searchIcon->setObjectName(QStringLiteral("templatesSearchIcon"));
    _clear = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("templatesSearchClear"));
    _clear->setToolTip(QStringLiteral("Clear"));
    layout->addWidget(_search);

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
    // This stretch stays the last item for the life of the pane. It pushes the rows to the top,
    // and rebuildRows counts on it being there.
    _rowsLayout->addStretch();
    scroll->setWidget(_rows);
    layout->addWidget(scroll, 1);

    connect(_refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(_model.reload(), _log, QStringLiteral("Document templates reload")); });
    connect(_new, &QToolButton::clicked, this,
            [this] { _model.newTemplate(); });
    connect(_showInactive, &QAbstractButton::toggled, this, [this](bool on) {
        // Only a value that differs from the model's starts a reload, so a toggle that merely
        // mirrors the model ends here.
        if (on != _model.showInactive())
            fireAndForget(_model.setShowInactive(on), _log, QStringLiteral("Document templates reload"));
    });
    connect(_search, &QLineEdit::textChanged, this, [this] {
        // Text of blanks only counts as empty, so the clear button stays hidden for it.
        _clear->setVisible(!_search->text().trimmed().isEmpty());
        rebuildRows();
    });
    // Clearing emits textChanged, so the handler above hides the button and brings back the full
    // list.
    connect(_clear, &QAction::triggered, _search, &QLineEdit::clear);
    connect(&_model, &ChangeNotifier::changed, this, &TemplateListPane::sync);
    // textChanged has not fired yet, so the starting state is set by hand.
    _clear->setVisible(false);
    applyIcons();
    sync();
}

void TemplateListPane::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Change events can arrive while the constructor is still running. _clear is the last of the
    // icon holders to be created, so once it is set applyIcons can reach them all.
    if (_clear && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        applyIcons();
        rebuildRows();
    }
}

void TemplateListPane::applyIcons()
{
    const ThemeColors colours = themeColorsOf(this);
    setTemplateButtonIcon(_refresh, TemplateIcon::refresh, colours.onSurfaceVariant, 20);
    setTemplateButtonIcon(_new, TemplateIcon::add, colours.onSurfaceVariant, 20);
    _searchIcon->setIcon(templateIcon(TemplateIcon::search, colours.onSurfaceVariant));
    _clear->setIcon(templateIcon(TemplateIcon::clear, colours.onSurfaceVariant));
}

// Gives the ids in display order. The stretch has no widget and is skipped, and the unsaved draft
// counts as an empty string: a draft above templates a and b gives "", "a", "b".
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
        // Keeps setChecked from emitting toggled, which would send the model's own value back to
        // it as if the user had flipped the switch.
        const QSignalBlocker blocker(_showInactive);
        _showInactive->setChecked(_model.showInactive());
    }
    rebuildRows();
}

// Discards the rows and builds them again from the model: first the unsaved draft, which the
// search does not filter, then the matching templates.
void TemplateListPane::rebuildRows()
{
    // Stops at one item to keep the trailing stretch.
    while (_rowsLayout->count() > 1) {
        QLayoutItem *item = _rowsLayout->takeAt(0);
        // A row's own click may lead here: it goes once its event has returned.
        if (QWidget *row = item->widget()) {
            // takeAt gives up the layout item but leaves the widget a child of _rows. Hiding and
            // detaching it at once keeps it from showing, or being found by name, beside its
            // replacement until the deferred deletion runs.
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    const ThemeColors colours = themeColorsOf(this);
    const auto dirtyDot = [&colours](bool shown) { return shown ? std::optional(colours.primary) : std::nullopt; };
    const auto &selected = _model.selected();
    const QString selectedId = selected ? selected->id.value_or(QString()).trimmed() : QString();
    int at = 0;
    if (_model.selectedIsNew()) {
        // The title comes from the form field, so each rebuild shows the name as currently
        // entered.
        const QString name = _model.field(DocumentTemplatesViewModel::Field::name).trimmed();
        auto *row = new TemplateListRow(templateIconPixmap(TemplateIcon::editNote, colours.onSurfaceVariant, 22),
                                        name.isEmpty() ? QStringLiteral("New template (unsaved)") : name,
                                        QStringLiteral("Unsaved draft"), true, dirtyDot(_model.dirty()), nullptr);
        row->setObjectName(QStringLiteral("unsavedTemplateListRow"));
        row->setStyleSheet(templateRowSelectedStyle(row->objectName(), colours));
        row->setProperty("templateId", QString());
        _rowsLayout->insertWidget(at++, row);
    }
    const bool busy = _model.busy();
    for (const DocumentTemplate &entry : filterTemplatesForSearch(_model.templates(), _search->text())) {
        const QString id = entry.id.value_or(QString()).trimmed();
        // The check for an empty id matters when nothing with an id is selected: a template
        // without an id would otherwise compare "" with "" and appear selected.
        const bool isSelected = !selectedId.isEmpty() && id == selectedId;
        const QPixmap icon = entry.isDefault ? templateIconPixmap(TemplateIcon::starFilled, colours.primary, 22)
                                             : templateIconPixmap(TemplateIcon::document, colours.onSurfaceVariant, 22);
        // The click handler captures the template by value, because the loop's reference is gone
        // by the time a click arrives.
        auto *row = new TemplateListRow(icon, entry.name.isEmpty() ? QStringLiteral("—") : entry.name,
                                        templateRowSubtitle(entry), isSelected, dirtyDot(isSelected && _model.dirty()),
                                        [this, entry] {
                                            fireAndForget(_model.openTemplate(entry), _log,
                                                          QStringLiteral("Select document template"));
                                        });
        // The name has to be set before the style, whose selector is built from it.
        row->setObjectName(QStringLiteral("templateRow_") + id);
        row->setProperty("templateId", id);
        if (isSelected)
            row->setStyleSheet(templateRowSelectedStyle(row->objectName(), colours));
        row->setEnabled(!busy);
        // Inserting at a running index keeps the model's filtered order and leaves the stretch at
        // the end.
        _rowsLayout->insertWidget(at++, row);
    }
}

} // namespace palvero
