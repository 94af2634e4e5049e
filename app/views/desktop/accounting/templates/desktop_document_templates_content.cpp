/*
 * Hosts the list, editor and preview panes over one shared view model and places them by hand,
 * side by side or stacked, according to the scroll area's viewport. The view model's change signal
 * drives sync(), which here refreshes only the error card. An event filter on the whole
 * application follows the Ctrl key for the preview and the viewport's size for the layout. The
 * constructor binds the view model to its dialogs and controller, builds the panes, connects the
 * signals, and starts the view model last.
 */
#include "views/desktop/accounting/templates/desktop_document_templates_content.h"

#include "global/engine_context.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "viewmodels/accounting/templates/document_templates_view_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/templates/template_editor_pane.h"
#include "views/desktop/accounting/templates/template_icons.h"
#include "views/desktop/accounting/templates/template_list_pane.h"
#include "views/desktop/accounting/templates/template_preview_pane.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr int kTemplatesPageMargin = 16;
constexpr int kTemplatesPaneGap = 12;
constexpr int kTemplatesListWidth = 280;
// Together with the list and two gaps this takes 280 + 460 + 24 = 764, so a viewport of 1100
// leaves the preview 336.
constexpr int kTemplatesEditorWidth = 460;
constexpr int kTemplatesStackedListHeight = 260;
constexpr int kTemplatesStackedEditorHeight = 520;
// Stacked, the preview keeps room for a page even when the window is short; the panes scroll.
constexpr int kTemplatesStackedPreviewMinHeight = 420;

} // namespace

// _ownUi is declared before _ui in the class, so it already exists when _ui takes its pointer;
// swapping the two members would break this.
DesktopDocumentTemplatesContent::DesktopDocumentTemplatesContent(EngineContext &context, bool embedded,
                                                                 DocumentTemplatesController &controller,
                                                                 QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _controller(&controller),
      _model(new DocumentTemplatesViewModel(context.session(), context.api(), context.clock(), context.log(),
                                            DocumentTemplatesViewModel::kPreviewDebounce, this)),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopDocumentTemplatesContent"));
    _model->setUi(_ui);
    _model->bindController(_controller);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(kTemplatesPageMargin, kTemplatesPageMargin, kTemplatesPageMargin, kTemplatesPageMargin);
    root->setSpacing(12);

    _errorCard = new QWidget;
    _errorCard->setObjectName(QStringLiteral("templatesErrorCard"));
    _errorCard->setAttribute(Qt::WA_StyledBackground);
    auto *errorRow = new QHBoxLayout(_errorCard);
    errorRow->setContentsMargins(12, 10, 12, 10);
    _errorIcon = new QLabel;
    _errorIcon->setObjectName(QStringLiteral("templatesErrorIcon"));
    errorRow->addWidget(_errorIcon, 0, Qt::AlignTop);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("templatesErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorRow->addWidget(_errorText, 1);
    root->addWidget(_errorCard);

    _panesScroll = new QScrollArea;
    _panesScroll->setObjectName(QStringLiteral("templatesPanesScroll"));
    _panesScroll->setFrameShape(QFrame::NoFrame);
    _panesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutPanes() sizes the panes' container itself; a resizable scroll area would override that
    // size.
    _panesScroll->setWidgetResizable(false);
    _panes = new QWidget;
    _panes->setObjectName(QStringLiteral("templatesPanes"));
    _list = new TemplateListPane(*_model, _context.log(), _panes);
    _editor = new TemplateEditorPane(*_model, _context.log(), _panes);
    _preview = new TemplatePreviewPane(*_model, _context.log(), _panes);
    _editor->setUi(_ui);
    _panesScroll->setWidget(_panes);
    root->addWidget(_panesScroll, 1);

    connect(_model, &ChangeNotifier::changed, this, &DesktopDocumentTemplatesContent::sync);
    // Ctrl is watched for the preview's wheel zoom; the filter never consumes a key.
    qApp->installEventFilter(this);
    // When another application takes the focus, the release of Ctrl goes there and never reaches
    // the filter. Without this reset the preview would go on treating the key as held.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            setCtrlPressed(false);
    });
    // Shows the state the view model holds already, since its signal tells only of later changes.
    // start() follows once the panes and connections exist, so nothing it reports is missed.
    sync();
    _model->start();
}

DesktopDocumentTemplatesContent::~DesktopDocumentTemplatesContent()
{
    // Taken off before the members and child widgets are destroyed, so that no application event
    // reaches the filter during teardown.
    qApp->removeEventFilter(this);
}

void DesktopDocumentTemplatesContent::setController(DocumentTemplatesController &controller)
{
    if (&controller == _controller)
        return;
    _controller = &controller;
    // The page only swaps its own pointer; bindController does the handover. Passing the
    // controller already in use returns above and binds nothing again.
    _model->bindController(_controller);
}

// Replaces the dialogs for the view model and the editor together, so both ask through the same
// object. `ui` is not owned and must outlive its use here; _ownUi stays alive even when it is no
// longer the one in use.
void DesktopDocumentTemplatesContent::setUi(AccountingUi *ui)
{
    _ui = ui;
    _model->setUi(ui);
    _editor->setUi(ui);
}

bool DesktopDocumentTemplatesContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // A key may pass several receivers; setting the same value again changes nothing. A held
        // key repeats as release and press pairs marked auto-repeat: it stays held.
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held key arrives as release and press pairs with isAutoRepeat() set, and both count as
        // pressed; only the final release, without the mark, yields false.
        if (key->key() == Qt::Key_Control)
            setCtrlPressed(event->type() == QEvent::KeyPress || key->isAutoRepeat());
    } else if (event->type() == QEvent::Resize && _panesScroll && watched == _panesScroll->viewport()) {
        // The viewport can change size while the page does not, for instance when the vertical
        // scroll bar appears, and resizeEvent alone would miss that.
        layoutPanes();
    }
    return false;
}

void DesktopDocumentTemplatesContent::setCtrlPressed(bool pressed)
{
    // Only real changes go on to the preview, however many receivers one key event passes through.
    if (pressed == _ctrlPressed)
        return;
    _ctrlPressed = pressed;
    _preview->setCtrlPressed(pressed);
}

void DesktopDocumentTemplatesContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The card's style sheet and the icon's pixmap carry fixed colours, so they have to be made
    // again for the new theme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        sync();
}

void DesktopDocumentTemplatesContent::sync()
{
    const std::optional<QString> &error = _model->error();
    _errorCard->setVisible(error.has_value());
    _errorText->setText(error.value_or(QString()));
    const ThemeColors colours = themeColorsOf(this);
    _errorCard->setStyleSheet(QStringLiteral("#templatesErrorCard { background: %1; border-radius: 12px; }"
                                             "#templatesErrorCard QLabel { color: %2; background: transparent; }")
                                  .arg(colours.errorContainer.name(QColor::HexArgb),
                                       colours.onErrorContainer.name(QColor::HexArgb)));
    _errorIcon->setPixmap(templateIconPixmap(TemplateIcon::error, colours.onErrorContainer, 20));
}

void DesktopDocumentTemplatesContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

// Works from the viewport's size, not the page's, so the margins and a visible scroll bar are
// already taken off. Must run again whenever that size changes, as no layout manages the panes.
void DesktopDocumentTemplatesContent::layoutPanes()
{
    const int width = _panesScroll->viewport()->width();
    const int height = _panesScroll->viewport()->height();
    _sideBySide = width >= kSideBySideWidth;
    if (_sideBySide) {
        // Exactly the viewport's size, so the outer area has nothing to scroll in this
        // arrangement.
        _panes->setFixedSize(width, height);
        _list->setGeometry(0, 0, kTemplatesListWidth, height);
        _editor->setGeometry(kTemplatesListWidth + kTemplatesPaneGap, 0, kTemplatesEditorWidth, height);
        const int previewX = kTemplatesListWidth + kTemplatesEditorWidth + 2 * kTemplatesPaneGap;
        // At 1100 or more the remainder is at least 336; the floor of 0 would matter only if
        // kSideBySideWidth fell below 764.
        _preview->setGeometry(previewX, 0, qMax(0, width - previewX), height);
        return;
    }
    const int previewY = kTemplatesStackedListHeight + kTemplatesStackedEditorHeight + 2 * kTemplatesPaneGap;
    // previewY is 260 + 520 + 24 = 804. A viewport 1000 high would leave 196, so the preview takes
    // 420 and the container becomes 1224 high and scrolls; at 1300 the preview gets the remaining
    // 496 and nothing scrolls.
    const int previewHeight = qMax(kTemplatesStackedPreviewMinHeight, height - previewY);
    _panes->setFixedSize(width, previewY + previewHeight);
    _list->setGeometry(0, 0, width, kTemplatesStackedListHeight);
    _editor->setGeometry(0, kTemplatesStackedListHeight + kTemplatesPaneGap, width, kTemplatesStackedEditorHeight);
    _preview->setGeometry(0, previewY, width, previewHeight);
}

} // namespace palvero
