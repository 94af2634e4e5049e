/*
 * Builds the form for one document template and keeps it in step with the view model, which holds
 * all the data. User input goes straight into the model through its setters, and longer actions
 * run as coroutines started with fireAndForget. Two paths lead back: loadFields() writes the text
 * fields when the model loads a template, while sync() refreshes the switches, choices, buttons
 * and logo on each change and leaves the text fields alone, so typing is not disturbed. Writes
 * from the model are shielded by signal blockers, so that they do not return as edits. The widgets
 * must all be built before either path runs.
 */
#include "views/desktop/accounting/templates/template_editor_pane.h"

#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "views/desktop/accounting/templates/color_palette_dialog.h"
#include "views/desktop/accounting/templates/template_icons.h"
#include "views/desktop/accounting/templates/template_slider.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::DocumentTemplate;
using Field = DocumentTemplatesViewModel::Field;

namespace {

constexpr int kTemplateLogoBoxWidth = 140;
constexpr int kTemplateLogoBoxHeight = 72;
constexpr double kTemplateInactiveLogoOpacity = 0.45;
constexpr int kTemplateMultiLineMaxLines = 3;
// Added to the height computed in fit(), so that the last line counts as fully shown and the field
// does not start to scroll too early.
constexpr int kTemplateMultiLineSlack = 3;

QLabel *templateCaption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

QFrame *templateDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

QLabel *templateHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A switch with its title and subtitle beside it.
QWidget *templateSwitchTile(ToggleSwitch *toggle, const QString &title, QLabel *subtitle)
{
    auto *tile = new QWidget;
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    subtitle->setWordWrap(true);
    subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return tile;
}

// Refills the box and selects the entry whose data equals the trimmed `current`. A value that is
// not in the list gives -1 from findData and shows the first entry instead; only the display
// changes, the model keeps its value.
void fillTemplateChoices(QComboBox *box, const QList<TemplateFieldChoice> &choices, const QString &current)
{
    // Clearing, adding and selecting each emit index signals, which would pass for changes by the
    // user.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const TemplateFieldChoice &choice : choices)
        box->addItem(choice.label, choice.value);
    box->setCurrentIndex(qMax(0, box->findData(current.trimmed())));
}

// A multi-line field one line high when empty, growing with its text to three lines; beyond
// that it scrolls.
class TemplateTextArea final : public QPlainTextEdit {
public:
    TemplateTextArea()
    {
        // Tab moves on to the next field of the form instead of inserting a tab character.
        setTabChangesFocus(true);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
    }

protected:
    bool event(QEvent *event) override
    {
        // The base class goes first, so that fit() measures the new font, frame and viewport
        // instead of the old ones.
        const bool handled = QPlainTextEdit::event(event);
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Show:
        case QEvent::Resize:
            // A resize can wrap the text into more or fewer lines, so it has to be measured again.
            // fit() sets the height itself and so causes another resize; that pass arrives at the
            // same height, and the chain ends.
            fit();
            break;
        default:
            break;
        }
        return handled;
    }

private:
    void fit()
    {
        // A plain text edit's document layout gives its height in lines, not pixels. An empty text
        // counts as one line, and five lines are cut to three.
        const int lines = std::clamp(int(std::ceil(document()->documentLayout()->documentSize().height())), 1,
                                     kTemplateMultiLineMaxLines);
        // Border, padding and margins as the style lays them out around the text.
        const int chrome = isVisible() ? height() - viewport()->height() : 2 * frameWidth();
        // The field counts a line as shown only with a pixel to spare below it.
        setFixedHeight(lines * fontMetrics().lineSpacing() + int(std::ceil(2 * document()->documentMargin())) + chrome +
                       kTemplateMultiLineSlack);
    }
};

// Reads either kind of text field; null or another kind of widget gives an empty string.
QString templateWidgetText(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        return edit->toPlainText();
    return QString();
}

} // namespace

// Builds the header, the action row, the form and the logo section, then connects the signals, and
// only then fills everything in. The calls at the end use widgets from both build methods, so they
// cannot move further up.
TemplateEditorPane::TemplateEditorPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent)
    : QFrame(parent), _model(model), _log(log)
{
    setObjectName(QStringLiteral("templateEditorPane"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("templateEditorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto *headerRow = new QHBoxLayout;
    _header = new QLabel;
    _header->setObjectName(QStringLiteral("templateEditorHeader"));
    _header->setProperty("styleRole", QStringLiteral("titleLarge"));
    _header->setWordWrap(true);
    headerRow->addWidget(_header, 1);
    _duplicate = new QToolButton;
    _duplicate->setObjectName(QStringLiteral("templateDuplicateButton"));
    _duplicate->setToolTip(QStringLiteral("Duplicate"));
    headerRow->addWidget(_duplicate);
    layout->addLayout(headerRow);

    _actionRow = new QWidget;
    auto *actions = new QHBoxLayout(_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    _default = new QToolButton;
    _default->setObjectName(QStringLiteral("templateDefaultButton"));
    actions->addWidget(_default);
    actions->addWidget(new QLabel(QStringLiteral("Active")));
    _active = new ToggleSwitch;
    _active->setObjectName(QStringLiteral("templateActiveSwitch"));
    actions->addWidget(_active);
    actions->addStretch();
    _delete = new QToolButton;
    _delete->setObjectName(QStringLiteral("templateDeleteButton"));
    _delete->setToolTip(QStringLiteral("Delete"));
    actions->addWidget(_delete);
    layout->addWidget(_actionRow);

    layout->addWidget(templateDivider());
    layout->addWidget(buildForm());
    layout->addWidget(templateDivider());
    layout->addWidget(buildLogoSection());
    layout->addStretch();
    scroll->setWidget(content);

    connect(_duplicate, &QToolButton::clicked, this, [this] {
        fireAndForget(_model.duplicateSelectedTemplate(), _log, QStringLiteral("Duplicate document template"));
    });
    connect(_default, &QToolButton::clicked, this, [this] {
        // The template is an optional that can be empty, so it is tested before it is
        // dereferenced; the same holds for the switch and the delete button below.
        if (_model.selected())
            fireAndForget(_model.setDefault(*_model.selected()), _log, QStringLiteral("Set default template"));
    });
    connect(_active, &QAbstractButton::toggled, this, [this](bool on) {
        // Skips a toggle that only repeats the model's state, so that no request is sent for a
        // value already in place.
        if (_model.selected() && on != _model.selected()->active)
            fireAndForget(_model.setActive(*_model.selected(), on), _log, QStringLiteral("Set template active"));
    });
    connect(_delete, &QToolButton::clicked, this, [this] {
        if (_model.selected())
            fireAndForget(_model.remove(*_model.selected()), _log, QStringLiteral("Delete document template"));
    });
    // `changed` refreshes the state and `fieldsLoaded` rewrites the texts. Writing the texts on
    // every change would disturb the cursor and undo history of the field being typed in.
    connect(&_model, &ChangeNotifier::changed, this, &TemplateEditorPane::sync);
    connect(&_model, &DocumentTemplatesViewModel::fieldsLoaded, this, &TemplateEditorPane::loadFields);
    connect(&_model, &DocumentTemplatesViewModel::companyLogoFetched, this, &TemplateEditorPane::syncLogoBox);
    // The signals tell only of later changes, so the state the model already holds is shown once
    // by hand.
    applyIcons();
    loadFields();
    sync();
}

// Each helper below appends a caption and its input to the same column, so the order of the calls
// is the order on screen. Text inputs are also stored in _fields under their enum value, where
// loadFields() and fieldWidget() find them.
QWidget *TemplateEditorPane::buildForm()
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const auto line = [this, layout](Field which, const QString &label, const char *name) {
        layout->addWidget(templateCaption(label));
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        // textEdited fires for the user's typing but not for setText, so values written by
        // loadFields() or pickColour() do not come back through here.
        connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &text) { _model.setField(which, text); });
        layout->addWidget(edit);
        _fields[std::size_t(which)] = edit;
        return edit;
    };
    const auto multi = [this, layout](Field which, const QString &label, const char *name) {
        layout->addWidget(templateCaption(label));
        auto *edit = new TemplateTextArea;
        edit->setObjectName(QString::fromLatin1(name));
        // QPlainTextEdit has no signal for user edits alone: textChanged also fires for
        // setPlainText. That is why loadFields() blocks the widget's signals while it writes.
        connect(edit, &QPlainTextEdit::textChanged, this,
                [this, which, edit] { _model.setField(which, edit->toPlainText()); });
        layout->addWidget(edit);
        _fields[std::size_t(which)] = edit;
    };
    // Choice boxes are returned instead of being stored in _fields; loadFields() passes over their
    // empty slots and syncChoices() fills them.
    const auto choice = [this, layout](Field which, const QString &label, const char *name) {
        layout->addWidget(templateCaption(label));
        auto *box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        // `activated` comes only from a choice by the user, not from refilling the box. The stored
        // value is the item's data, not the label on display.
        connect(box, &QComboBox::activated, this,
                [this, which, box](int index) { _model.chooseField(which, box->itemData(index).toString()); });
        layout->addWidget(box);
        return box;
    };
    const auto colour = [this, layout](Field which, const QString &label, const QString &tip, const char *name) {
        layout->addWidget(templateCaption(label));
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &text) { _model.setField(which, text); });
        row->addWidget(edit, 1);
        // The swatch reads its colour from the edit beside it, so typing a hex value recolours it
        // with no further wiring.
        auto *swatch = new ColorSwatch(edit, tip);
        swatch->setObjectName(QString::fromLatin1(name) + QStringLiteral("Swatch"));
        connect(swatch, &QAbstractButton::clicked, this,
                [this, which] { fireAndForget(pickColour(which), _log, QStringLiteral("Pick a color")); });
        row->addWidget(swatch);
        layout->addLayout(row);
        _fields[std::size_t(which)] = edit;
        return swatch;
    };

    line(Field::name, QStringLiteral("Name"), "templateNameField");
    _docType = choice(Field::docType, QStringLiteral("Doc type"), "templateDocTypeChoice");
    _language = choice(Field::language, QStringLiteral("Language"), "templateLanguageChoice");
    line(Field::title, QStringLiteral("Title"), "templateTitleField");
    line(Field::subject, QStringLiteral("Subject"), "templateSubjectField");
    auto *subjectNote = new QLabel(QStringLiteral("Used as the invoice subject line in the PDF preview."));
    subjectNote->setWordWrap(true);
    subjectNote->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    layout->addWidget(subjectNote);

    _watermark = new ToggleSwitch;
    _watermark->setObjectName(QStringLiteral("templateWatermarkSwitch"));
    layout->addWidget(templateSwitchTile(_watermark, QStringLiteral("Watermark (use title)"),
                                 new QLabel(QStringLiteral("Show the title diagonally as a faded watermark in the PDF."))));
    // `toggled` also fires for setChecked, so sync() has to block the switch's signals when it
    // sets the model's value.
    connect(_watermark, &QAbstractButton::toggled, this, [this](bool on) { _model.setWatermarkEnabled(on); });
    _scaleRow = new QWidget;
    auto *scaleLayout = new QHBoxLayout(_scaleRow);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->addWidget(new QLabel(QStringLiteral("Size")));
    _scale = new TemplateSlider;
    _scale->setObjectName(QStringLiteral("templateWatermarkScaleSlider"));
    // The slider handles whole numbers only, so the scale is counted in tenths: 6 to 14 stands for
    // 0.6 to 1.4, shown as 60% to 140%.
    _scale->setRange(6, 14);
    // The default page step of 10 is more than the whole span of 8, so a single step would jump
    // from one end to the other.
    _scale->setPageStep(1);
    _scale->setValueLabel([](int tenths) { return percentText(tenths / 10.0); });
    scaleLayout->addWidget(_scale, 1);
    _scaleText = new QLabel;
    _scaleText->setObjectName(QStringLiteral("templateWatermarkScaleText"));
    // Reserves room for the widest text, so the slider does not change its length when the value
    // goes from 90% to 100%.
    _scaleText->setMinimumWidth(_scaleText->fontMetrics().horizontalAdvance(QStringLiteral("140%")));
    scaleLayout->addWidget(_scaleText);
    connect(_scale, &QSlider::valueChanged, this, [this](int tenths) { _model.setWatermarkScale(tenths / 10.0); });
    layout->addWidget(_scaleRow);

    multi(Field::headerText, QStringLiteral("Header text"), "templateHeaderTextField");
    multi(Field::footerText, QStringLiteral("Footer text"), "templateFooterTextField");
    multi(Field::introText, QStringLiteral("Intro text"), "templateIntroTextField");
    multi(Field::outroText, QStringLiteral("Outro text"), "templateOutroTextField");

    layout->addWidget(templateHeading(QStringLiteral("Branding")));
    _primarySwatch = colour(Field::primaryColor, QStringLiteral("Primary color (hex, e.g. #1E88E5)"),
                            QStringLiteral("Pick primary color"), "templatePrimaryColorField");
    _secondarySwatch = colour(Field::secondaryColor, QStringLiteral("Secondary color (hex)"),
                              QStringLiteral("Pick secondary color"), "templateSecondaryColorField");
    _accentSwatch = colour(Field::accentColor, QStringLiteral("Accent color (hex)"), QStringLiteral("Pick accent color"),
                           "templateAccentColorField");

    _borders = new ToggleSwitch;
    _borders->setObjectName(QStringLiteral("templateTableBordersSwitch"));
    layout->addWidget(templateSwitchTile(_borders, QStringLiteral("Remove table borders (keep header line)"),
                                 new QLabel(QStringLiteral("Affects the invoice items table in the PDF preview/print."))));
    connect(_borders, &QAbstractButton::toggled, this, [this](bool on) { _model.setMinimalTableBorders(on); });

    auto *saveRow = new QHBoxLayout;
    _save = new QPushButton;
    _save->setObjectName(QStringLiteral("templateSaveButton"));
    saveRow->addWidget(_save);
    _status = new QLabel(QStringLiteral("Unsaved changes"));
    _status->setObjectName(QStringLiteral("templateUnsavedText"));
    saveRow->setSpacing(12);
    saveRow->addWidget(_status);
    saveRow->addStretch(); // the button keeps its own width, dirty or not
    layout->addLayout(saveRow);
    // The same call serves a new template and a saved one; sync() changes only the button's
    // caption between "Create" and "Save".
    connect(_save, &QPushButton::clicked, this,
            [this] { fireAndForget(_model.save(), _log, QStringLiteral("Save document template")); });
    return form;
}

// Builds the logo row, the upload button and the company line without content; sync() and
// syncLogoBox() fill them. _companyLine is created last of the pane's widgets, and changeEvent()
// relies on that.
QWidget *TemplateEditorPane::buildLogoSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(templateHeading(QStringLiteral("Logo")));
    _logoProgress = new QProgressBar;
    _logoProgress->setObjectName(QStringLiteral("templateLogoProgress"));
    // An empty range turns the bar into a moving busy indicator without a percentage.
    _logoProgress->setRange(0, 0);
    _logoProgress->setTextVisible(false);
    _logoProgress->setFixedHeight(4);
    layout->addWidget(_logoProgress);

    _logoRow = new QWidget;
    auto *row = new QHBoxLayout(_logoRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _logoBox = new QLabel;
    _logoBox->setObjectName(QStringLiteral("templateLogoBox"));
    _logoBox->setFixedSize(kTemplateLogoBoxWidth, kTemplateLogoBoxHeight);
    _logoBox->setAlignment(Qt::AlignCenter);
    // The label has a layout of its own, so the spinner sits centred inside the box where the
    // pixmap is otherwise drawn.
    auto *boxLayout = new QVBoxLayout(_logoBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _logoSpinner = new Spinner(nullptr, 18);
    _logoSpinner->setObjectName(QStringLiteral("templateLogoSpinner"));
    boxLayout->addWidget(_logoSpinner, 0, Qt::AlignCenter);
    row->addWidget(_logoBox);
    _showLogo = new ToggleSwitch;
    _showLogo->setObjectName(QStringLiteral("templateShowLogoSwitch"));
    _showLogoSubtitle = new QLabel;
    _showLogoSubtitle->setObjectName(QStringLiteral("templateShowLogoSubtitle"));
    row->addWidget(templateSwitchTile(_showLogo, QStringLiteral("Show logo"), _showLogoSubtitle), 1);
    connect(_showLogo, &QAbstractButton::toggled, this, [this](bool on) {
        // Setting the logo is an asynchronous action, so a toggle that already agrees with the
        // model starts nothing.
        if (on != _model.logoEnabled())
            fireAndForget(_model.setLogoEnabled(on), _log, QStringLiteral("Template logo switch"));
    });
    layout->addWidget(_logoRow);

    _upload = new QPushButton(QStringLiteral("Upload"));
    _upload->setObjectName(QStringLiteral("templateUploadButton"));
    _upload->setProperty("styleRole", QStringLiteral("outlined"));
    connect(_upload, &QPushButton::clicked, this,
            [this] { fireAndForget(_model.uploadLogoFromFile(), _log, QStringLiteral("Template logo upload")); });
    auto *uploadRow = new QHBoxLayout;
    uploadRow->addWidget(_upload);
    uploadRow->addStretch();
    layout->addLayout(uploadRow);
    _companyLine = new QLabel;
    _companyLine->setObjectName(QStringLiteral("templateCompanyLine"));
    _companyLine->setWordWrap(true);
    layout->addWidget(_companyLine);
    return section;
}

// Gives null for the document type and the language, whose boxes are kept apart from _fields.
QWidget *TemplateEditorPane::fieldWidget(Field field) const
{
    return _fields[std::size_t(field)];
}

// Null for any field that is not one of the three colours.
ColorSwatch *TemplateEditorPane::swatch(Field field) const
{
    switch (field) {
    case Field::primaryColor:
        return _primarySwatch;
    case Field::secondaryColor:
        return _secondarySwatch;
    case Field::accentColor:
        return _accentSwatch;
    default:
        return nullptr;
    }
}

// Runs from a swatch's click: opens the colour dialog on the field's present colour, waits for the
// answer, and writes it as hex into both the field and the model. Without a dialog provider, or
// for a field that is not a single-line edit, it does nothing.
QCoro::Task<> TemplateEditorPane::pickColour(Field field)
{
    auto *edit = qobject_cast<QLineEdit *>(fieldWidget(field));
    if (!_ui || !edit)
        co_return;
    Mounted mounted(this);
    // Text that does not parse as a colour opens the dialog with no current colour.
    auto picking = _ui->pickColor(_tryParseHexColor(edit->text()));
    const std::optional<QColor> picked = co_await picking;
    // The pane may have been destroyed while the dialog was open, so this test has to come before
    // any use of `edit` or `_model`. Closing without a choice leaves the field as it was.
    if (!mounted || !picked)
        co_return;
    const QString hex = _colorToHexRgb(*picked);
    edit->setText(hex);
    edit->setCursorPosition(int(hex.size()));
    // setText does not emit textEdited, so the model must be told separately; the swatch has
    // already heard textChanged.
    _model.setField(field, hex);
}

// Copies the model's texts into the widgets, field by field, and then refills the choice boxes.
// Slots without a widget are skipped.
void TemplateEditorPane::loadFields()
{
    for (int i = 0; i < DocumentTemplatesViewModel::kFieldCount; ++i) {
        QWidget *widget = _fields[std::size_t(i)];
        if (!widget)
            continue;
        const QString &text = _model.field(Field(i));
        // Rewriting an equal text would still reset the cursor and the undo history, so it is left
        // alone.
        if (templateWidgetText(widget) == text)
            continue;
        // Keeps the text from being sent back to the model. It also silences the textChanged a
        // swatch listens to, which is why sync() repaints the swatches itself. The text areas
        // still grow, because their size signal comes from the document's layout and not from the
        // blocked widget.
        const QSignalBlocker blocker(widget);
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setText(text);
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            edit->setPlainText(text);
    }
    syncChoices();
}

// The lists are built from the current value as well as selected by it, so the boxes are refilled
// each time instead of only moving the selection.
void TemplateEditorPane::syncChoices()
{
    fillTemplateChoices(_docType, docTypeChoices(_model.field(Field::docType)), _model.field(Field::docType));
    fillTemplateChoices(_language, languageChoices(_model.field(Field::language)), _model.field(Field::language));
}

// Derives the whole state of the form from the model, apart from the text fields. It can be called
// at any time after construction, and repeatedly, since each control is set outright and the
// switches and slider are written with their signals blocked.
void TemplateEditorPane::sync()
{
    const bool busy = _model.busy();
    const std::optional<DocumentTemplate> &selected = _model.selected();
    const bool isNew = _model.selectedIsNew();
    // Tells three cases apart: nothing selected, a new template not stored yet, and a saved one.
    // The default, active, delete and upload actions need the saved case.
    const bool saved = selected && !isNew;

    if (!selected)
        _header->setText(QStringLiteral("No template selected"));
    else if (isNew)
        _header->setText(QStringLiteral("Editing: New template"));
    else
        _header->setText(QStringLiteral("Editing: ") + (selected->name.isEmpty() ? QStringLiteral("—") : selected->name));
    _duplicate->setVisible(selected.has_value());
    // For a new template the button stays visible but disabled; it disappears only when nothing is
    // selected.
    _duplicate->setEnabled(saved && !busy);

    _actionRow->setVisible(saved);
    if (saved) {
        const ThemeColors colours = themeColorsOf(this);
        if (selected->isDefault)
            setTemplateButtonIcon(_default, TemplateIcon::starFilled, colours.primary, 22);
        else
            setTemplateButtonIcon(_default, TemplateIcon::starOutline, colours.onSurfaceVariant, 22);
        _default->setToolTip(selected->isDefault ? QStringLiteral("Default template") : QStringLiteral("Set as default"));
        // An inactive template cannot be made the default, and the current default has nothing
        // left to set.
        _default->setEnabled(!busy && selected->active && !selected->isDefault);
        // Showing the stored state must not count as a click on the switch.
        const QSignalBlocker blocker(_active);
        _active->setChecked(selected->active);
    }
    _active->setEnabled(!busy);
    _delete->setEnabled(!busy);

    _docType->setEnabled(!busy);
    _language->setEnabled(!busy);
    syncChoices();
    {
        const QSignalBlocker blocker(_watermark);
        _watermark->setChecked(_model.watermarkEnabled());
    }
    _watermark->setEnabled(!busy);
    _scaleRow->setVisible(_model.watermarkEnabled());
    {
        const QSignalBlocker blocker(_scale);
        // Rounded to the nearest tenth: a scale of 1.16 puts the slider on 12. The slider also
        // clamps to its range of 6 to 14. With signals let through, that rounded or clamped value
        // would overwrite the model's own, which the text beside it still shows.
        _scale->setValue(int(std::lround(_model.watermarkScale() * 10)));
    }
    _scale->setEnabled(!busy);
    _scaleText->setText(percentText(_model.watermarkScale()));
    {
        const QSignalBlocker blocker(_borders);
        _borders->setChecked(_model.minimalTableBorders());
    }
    _borders->setEnabled(!busy);
    // "Create" also stands here when nothing is selected, as `saved` is false then too.
    _save->setText(saved ? QStringLiteral("Save") : QStringLiteral("Create"));
    _save->setEnabled(!busy);
    _status->setVisible(_model.dirty());

    const std::optional<mervane_shared::Company> company = _model.company();
    // A company without a name leaves just the "Company: " label; having no company at all gets
    // its own text.
    const QString companyName = company ? company->companyName.value_or(QString()).trimmed() : QString();
    _companyLine->setText(company ? QStringLiteral("Company: ") + companyName : QStringLiteral("No company selected"));
    _logoProgress->setVisible(_model.logoBusy());
    _logoRow->setVisible(_model.companyId().has_value() && selected.has_value());
    // An upload needs a template that is already stored, so a new one has to be created first.
    _upload->setEnabled(!busy && saved);
    // loadFields() writes the colour fields with their signals blocked, so the swatches have not
    // heard of the new text.
    for (ColorSwatch *swatch : {_primarySwatch, _secondarySwatch, _accentSwatch})
        swatch->update();
    syncLogoBox();
}

// Decodes the image, fits it into the logo box and draws it at the given opacity. Bytes that do
// not decode as an image show the placeholder instead.
void TemplateEditorPane::showLogo(const QByteArray &bytes, double opacity)
{
    QPixmap image;
    if (!image.loadFromData(bytes)) {
        showLogoPlaceholder();
        return;
    }
    // Leaves 6 free on each side of the box, for an image area of 128 by 60.
    const QSize box(kTemplateLogoBoxWidth - 12, kTemplateLogoBoxHeight - 12);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: at a ratio of 2 the target is 256 by 120, so an image
    // of 400 by 100 becomes 256 by 64 and appears 128 by 32 on screen. Smaller images are enlarged
    // in the same way.
    QPixmap scaled = image.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap faded(scaled.size());
    faded.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is altered and handed to the label.
        QPainter painter(&faded);
        painter.setOpacity(opacity);
        painter.drawPixmap(0, 0, scaled);
    }
    // Set only after painting: with the ratio already in place the painter would work in logical
    // units and draw the image too large.
    faded.setDevicePixelRatio(ratio);
    _logoBox->setProperty("logoPlaceholder", false);
    _logoBox->setPixmap(faded);
}

void TemplateEditorPane::showLogoPlaceholder()
{
    _logoBox->setProperty("logoPlaceholder", true);
    _logoBox->setPixmap(templateIconPixmap(TemplateIcon::image, themeColorsOf(this).onSurfaceVariant, 28));
}

void TemplateEditorPane::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Change events can arrive while the constructor is still running. _companyLine is the last
    // widget made, so once it is set the others used below exist as well.
    if (_companyLine && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        applyIcons();
        sync();
    }
}

// The icons are drawn in fixed theme colours and have to be made again when the theme changes. The
// star is left to sync(), because its look depends on the template.
void TemplateEditorPane::applyIcons()
{
    const ThemeColors colours = themeColorsOf(this);
    setTemplateButtonIcon(_duplicate, TemplateIcon::copy, colours.onSurfaceVariant, 20);
    setTemplateButtonIcon(_delete, TemplateIcon::remove, colours.onSurfaceVariant, 20);
    setTemplateButtonIcon(_save, TemplateIcon::save, colours.onPrimary);
    setTemplateButtonIcon(_upload, TemplateIcon::upload, colours.primary);
}

// Decides what the logo box shows, in this order: the template's loaded logo, the cached logo of
// another template of the company, a placeholder, or a spinner while that logo is fetched. Runs at
// the end of each sync() and again when a fetch reports back.
void TemplateEditorPane::syncLogoBox()
{
    const ThemeColors colours = themeColorsOf(this);
    _logoBox->setStyleSheet(QStringLiteral("#templateLogoBox { border: 1px solid %1; border-radius: 8px; }")
                                .arg(colours.outlineVariant.name(QColor::HexArgb)));
    // Hidden first, so that each early return leaves it off; only the fetch at the end shows it.
    _logoSpinner->hide();
    const std::optional<DocumentTemplate> &selected = _model.selected();
    const std::optional<QString> company = _model.companyId();
    // sync() hides the whole row in these cases, so whatever the box last held is not seen.
    if (!selected || !company)
        return;
    const std::optional<DocumentTemplate> source = _model.pickCompanyLogoSourceTemplate(selected->id);
    // A storage key made only of blanks counts as no logo.
    const bool ownLogo = selected->logoStorageKey && !selected->logoStorageKey->trimmed().isEmpty();
    _showLogoSubtitle->setText(source || ownLogo ? QStringLiteral("Use the company logo on this template.")
                                                 : QStringLiteral("No company logo available yet. Upload one first."));
    {
        const QSignalBlocker blocker(_showLogo);
        _showLogo->setChecked(_model.logoEnabled());
    }
    _showLogo->setEnabled(!_model.busy() && !_model.logoBusy());

    // Empty bytes count as no logo and fall through to the company's.
    if (_model.logoEnabled() && _model.logoBytes() && !_model.logoBytes()->isEmpty()) {
        _logoBox->setProperty("logoOpacity", 1.0);
        showLogo(*_model.logoBytes(), 1.0);
        return;
    }
    if (!source) {
        _logoBox->setProperty("logoOpacity", QVariant());
        showLogoPlaceholder();
        return;
    }
    const QString sourceId = source->id.value_or(QString()).trimmed();
    if (const std::optional<QByteArray> cached = _model.cachedCompanyLogo(sourceId)) {
        // With the switch off, the logo is still shown at 0.45, as a view of what turning it on
        // would use.
        const double opacity = _model.logoEnabled() ? 1.0 : kTemplateInactiveLogoOpacity;
        _logoBox->setProperty("logoOpacity", opacity);
        showLogo(*cached, opacity);
        return;
    }
    // Removes the previous template's logo, which would otherwise stay behind the spinner.
    _logoBox->setPixmap({});
    // The fetch has finished and yet nothing is cached, so there is no image to wait for. Without
    // this test each sync() would start the fetch again.
    if (_model.companyLogoFetchDone(sourceId)) {
        _logoBox->setProperty("logoOpacity", QVariant());
        showLogoPlaceholder();
        return;
    }
    _logoSpinner->show();
    // The result is not used here: companyLogoFetched brings control back to this method, which
    // then finds the cache filled or the fetch done. Until then, any sync() in between reaches
    // this call again.
    fireAndForget(
        [](DocumentTemplatesViewModel &model, QString companyId, QString templateId) -> QCoro::Task<> {
            // The lambda takes parameters instead of captures because the lambda object is gone
            // after this statement, while the coroutine's frame keeps its own copies of both ids.
            // The model is passed by reference and has to outlive the fetch.
            auto fetching = model.getOrFetchCompanyLogoBytes(companyId, templateId);
            co_await fetching;
        }(_model, *company, sourceId),
        _log, QStringLiteral("Company logo"));
}

} // namespace palvero
