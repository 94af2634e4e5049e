/*
 * Two cards in which the user picks a start day, an end day and a reason and sends them as a leave
 * request or a sick note. A shared base card owns the date buttons, the reason field, the hint
 * lines and the chosen range. New contexts, dates and types lead to sync(), which works out the
 * visible state again from the range and the view model. submit() repeats the checks behind the
 * send button, names the first one that fails in a notice, and otherwise creates the request under
 * a progress dialog. A subclass constructor adds its lines, then calls placeControls() and sync().
 */
#include "views/desktop/vacation/vacation_request_forms.h"

#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "viewmodels/vacation/vacation_day_rules.h"
#include "views/desktop/vacation/vacation_icons.h"

#include <QtCore/QPointer>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::VacationRequestType;
namespace days = vacation_days;

namespace vacation_forms_detail {

// Fixed and opaque, unlike the error colour, which colourLines() reads from the theme.
constexpr QRgb kAmber = 0xFFFF8F00;
constexpr int kTileGap = 6;
// Four tiles of this width and three gaps need 4 * 150 + 3 * 6 = 618 pixels; in a narrower card
// the row scrolls instead of shrinking further.
constexpr int kTileMinWidth = 150;

/// One line of text, cut with an ellipsis when it does not fit; the whole text as tooltip.
class FigureTile final : public QLabel {
public:
    explicit FigureTile(const QString &objectName, QWidget *parent = nullptr) : QLabel(parent)
    {
        setObjectName(objectName);
        setProperty("styleRole", QStringLiteral("vacationTile"));
        setFrameShape(QFrame::StyledPanel);
        setMargin(6);
        // A single line keeps the height independent of the width, and layoutTiles() takes the
        // height of one tile for the whole row.
        setWordWrap(false);
    }
    void setFullText(const QString &text)
    {
        // sync() sets every figure on each pass, so an unchanged text skips the tooltip and the
        // new cut.
        if (text == _full)
            return;
        _full = text;
        setToolTip(text);
        refresh();
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The cut is made again from the whole text, so a tile that grows gets back the words it
        // had lost.
        QLabel::resizeEvent(event);
        refresh();
    }

private:
    // The label's own text is the shortened one, which is why the whole text lives in _full.
    // contentsRect() leaves out the frame but not the label's margin, hence the margin taken off
    // on both sides: 148 pixels with a margin of 6 leave 136 for the text.
    void refresh() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width() - 2 * margin())); }
    QString _full;
};

/// A title, a text and "OK", which only closes it.
class NoticeDialog final : public QDialog {
public:
    NoticeDialog(const QString &title, const QString &text)
    {
        setObjectName(QStringLiteral("vacationNoticeDialog"));
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("vacationNoticeTitle"));
        heading->setProperty("styleRole", QStringLiteral("titleLarge"));
        auto *body = new QLabel(text, this);
        body->setObjectName(QStringLiteral("vacationNoticeText"));
        body->setWordWrap(true);
        // The text can carry the reason of a failed request, so any markup in it has to appear
        // literally.
        body->setTextFormat(Qt::PlainText);
        body->setMinimumWidth(280);
        body->setMaximumWidth(420);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("vacationNoticeOk"));
        ok->setDefault(true);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        layout->addWidget(heading);
        layout->addWidget(body);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
};

QPushButton *dateButton(const QString &objectName, QWidget *parent)
{
    // The button starts without a caption; the form's sync() writes "Start: " or "Ende: " with the
    // date.
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    setVacationIcon(button, LineIcon::calendarToday);
    return button;
}

void showLine(QLabel *line, bool shown, const QString &text = {})
{
    // An empty text leaves the present wording alone, so lines whose wording is set once in a
    // constructor are merely shown or hidden here.
    if (!text.isEmpty())
        line->setText(text);
    line->setVisible(shown);
}

} // namespace vacation_forms_detail

namespace vfd = vacation_forms_detail;

// ---- the shared card ---------------------------------------------------------------------------

VacationFormCard::VacationFormCard(const QString &objectName, const QString &title, QWidget *parent)
    : QFrame(parent), _lines(new QVBoxLayout), _startButton(vfd::dateButton(QStringLiteral("vacationStartButton"), this)),
      _endButton(vfd::dateButton(QStringLiteral("vacationEndButton"), this)), _reason(new QPlainTextEdit(this)),
      _send(new QPushButton(QStringLiteral("Senden"), this))
{
    setObjectName(objectName);
    setProperty("styleRole", QStringLiteral("card"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("vacationFormTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    // Relative to the inherited font: 10 points become 11.5.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    layout->addWidget(heading);
    _lines->setSpacing(6);
    // _lines is placed before the controls exist, so whatever a subclass adds to it later still
    // appears between the heading and the date buttons.
    layout->addLayout(_lines);

    _reason->setObjectName(QStringLiteral("vacationReasonField"));
    // Tab moves on to the next control instead of typing a tab into the reason.
    _reason->setTabChangesFocus(true);
    // With a line spacing of 16 and a document margin of 4 the height is 2 * 16 + 2 * 4 + 28 = 68
    // pixels.
    const int lineHeight = _reason->fontMetrics().lineSpacing();
    // Two lines of text inside the style sheet's padding.
    _reason->setFixedHeight(2 * lineHeight + 2 * int(_reason->document()->documentMargin()) + 28);
    _send->setObjectName(QStringLiteral("vacationSendButton"));
    setVacationIcon(_send, LineIcon::send);
    // The log is passed on by reference, so without one in the context a click does nothing.
    connect(_startButton, &QPushButton::clicked, this, [this] {
        if (_context.log)
            fireAndForget(pickStart(), *_context.log, QStringLiteral("Vacation start pick"));
    });
    connect(_endButton, &QPushButton::clicked, this, [this] {
        if (_context.log)
            fireAndForget(pickEnd(), *_context.log, QStringLiteral("Vacation end pick"));
    });
    connect(_send, &QPushButton::clicked, this, [this] { startSubmit(); });
}

// Called once from each subclass constructor, after its lines. A null type choice leaves the "Typ"
// field out, as the sick note does.
void VacationFormCard::placeControls(QWidget *typeChoice)
{
    auto *dates = new QHBoxLayout;
    dates->setSpacing(8);
    dates->addWidget(_startButton, 0, Qt::AlignBottom);
    dates->addWidget(_endButton, 0, Qt::AlignBottom);
    if (typeChoice)
        dates->addWidget(vacationLabelledField(QStringLiteral("Typ"), QStringLiteral("vacationTypeLabel"), typeChoice), 0,
                         Qt::AlignBottom);
    dates->addStretch(1);
    // Holds because the constructor installs a QVBoxLayout on the card; another kind of layout
    // there would break this cast.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addLayout(dates);
    // The label's name is built from the field's current name, so a subclass must rename _reason
    // before this call: "sickReasonField" gives "sickReasonFieldLabel".
    layout->addWidget(vacationLabelledField(QStringLiteral("Begründung (optional)"),
                                            _reason->objectName() + QStringLiteral("Label"), _reason));
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    sendRow->addWidget(_send);
    layout->addLayout(sendRow);
}

QLabel *VacationFormCard::addLine(const QString &objectName, const QString &role)
{
    // The line must be a direct child of the card, because colourLines() looks no deeper.
    auto *line = new QLabel(this);
    line->setObjectName(objectName);
    // "error" and "amber" are turned into colours by colourLines(); "small" only shrinks the font
    // below.
    line->setProperty("vacationLineRole", role);
    line->setWordWrap(true);
    line->setTextFormat(Qt::PlainText);
    if (role == u"small") {
        QFont small = line->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        line->setFont(small);
    }
    // Hidden until sync() finds its condition true. The order of the addLine() calls is the order
    // on the card.
    line->hide();
    _lines->addWidget(line);
    return line;
}

void VacationFormCard::colourLines()
{
    const QColor error = themeColorsOf(this).error;
    // The search also meets labels without a role, such as the heading. They end up with an
    // invalid colour and are left as they are.
    for (QLabel *line : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString role = line->property("vacationLineRole").toString();
        const QColor colour = role == u"error" ? error : role == u"amber" ? QColor::fromRgba(vfd::kAmber) : QColor();
        const QString sheet = QStringLiteral("color: %1;").arg(colour.name());
        // sync() comes through here each time, so the comparison spares the lines a needless
        // restyling.
        if (colour.isValid() && line->styleSheet() != sheet)
            line->setStyleSheet(sheet);
    }
}

void VacationFormCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The error colour follows the theme.
    if (event->type() == QEvent::PaletteChange)
        colourLines();
}

QString VacationFormCard::reasonText() const
{
    return _reason->toPlainText();
}

void VacationFormCard::setContext(VacationFormContext context)
{
    // The new context may bring other requests, allowances or another clock, so everything shown
    // is worked out again.
    _context = std::move(context);
    sync();
}

void VacationFormCard::setRange(std::optional<QDate> start, std::optional<QDate> end)
{
    // The range is taken as given, even if reversed or half empty; sync() shows the matching hint.
    // Unlike pickStart(), this does not call startPicked(), so no allowance load begins here.
    _start = start;
    _end = end;
    sync();
}

QDate VacationFormCard::today() const
{
    // The context's clock decides what counts as today; the system date stands in while there is
    // none.
    return _context.clock ? _context.clock->today() : QDate::currentDate();
}

bool VacationFormCard::overlapsOwn() const
{
    // False while the view model or either date is missing. The order of the dates is not checked
    // here, so a caller that needs an ordered range has to test that itself.
    return _context.vm && _start && _end
           && days::overlapsExistingPendingOrApproved(_context.vm->myRequests(), *_start, *_end);
}

void VacationFormCard::resetDatesAndReason()
{
    // Changes the fields without refreshing the card; the caller must follow with sync().
    _start.reset();
    _end.reset();
    _reason->clear();
}

QCoro::Task<std::optional<QDate>> VacationFormCard::pickDate(std::optional<QDate> initial)
{
    // Days from the start of last year to the end of the third year ahead can be picked: on 10
    // June 2025 that is 1 January 2024 to 31 December 2028. Without an initial date the picker
    // opens on today.
    const QDate now = today();
    const QDate first(now.year() - 1, 1, 1);
    const QDate last(now.year() + 3, 12, 31);
    // As locals of the coroutine these strings live until the picker has answered, so references
    // to them stay valid during the wait.
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Abbrechen");
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, initial.value_or(now), first, last, confirm, cancel);
    co_return co_await std::move(picking);
}

QCoro::Task<> VacationFormCard::pickStart()
{
    // The card may be destroyed while the picker is open, so this guard is tested after the wait,
    // before any member is touched. An empty answer keeps the old date.
    Mounted self(this);
    QCoro::Task<std::optional<QDate>> picking = pickDate(_start);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    _start = *chosen;
    sync();
    // Runs after sync(), so the new date is already on the button when the subclass reacts, for
    // instance by loading that year's allowance.
    startPicked(*chosen);
}

QCoro::Task<> VacationFormCard::pickEnd()
{
    Mounted self(this);
    // Without an end date the picker opens on the start date, which saves paging there again;
    // without either it opens on today.
    QCoro::Task<std::optional<QDate>> picking = pickDate(_end ? _end : _start);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    _end = *chosen;
    sync();
}

QCoro::Task<> VacationFormCard::notice(QString title, QString text)
{
    // Title and text are taken by value, so they belong to this coroutine's frame and outlive the
    // caller's temporaries. The result is dropped, since the dialog offers nothing but "OK".
    QCoro::Task<int> shown = DialogHost::openAndWait(this, new vfd::NoticeDialog(title, text), true);
    co_await std::move(shown);
}

void VacationFormCard::startSubmit()
{
    // submit() comes from the subclass; the base card only supplies the button and the log.
    if (_context.log)
        fireAndForget(submit(), *_context.log, QStringLiteral("Vacation form send"));
}

// ---- the vacation request form -----------------------------------------------------------------

VacationRequestForm::VacationRequestForm(QWidget *parent)
    : VacationFormCard(QStringLiteral("vacationRequestForm"), QStringLiteral("Urlaubsantrag stellen"), parent),
      _loadingRow(new QWidget(this)), _stats(new QScrollArea(this)), _tileRow(new QWidget),
      _typeChoice(new QComboBox(this))
{
    auto *loadingLayout = new QHBoxLayout(_loadingRow);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->setSpacing(8);
    loadingLayout->addWidget(new Spinner(_loadingRow, 16));
    auto *loadingText = new QLabel(QStringLiteral("Urlaubskonto wird geladen…"), _loadingRow);
    QFont small = loadingText->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    loadingText->setFont(small);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    _loadingRow->setObjectName(QStringLiteral("vacationAllowanceLoading"));
    _loadingRow->hide();
    _lines->addWidget(_loadingRow);
    _notLoaded = addLine(QStringLiteral("vacationAllowanceNotLoaded"), QStringLiteral("small"));
    _notSetUp = addLine(QStringLiteral("vacationAllowanceNotSetUp"), QStringLiteral("error"));
    _acrossYears = addLine(QStringLiteral("vacationAcrossYears"), QStringLiteral("error"));
    _acrossYears->setText(QStringLiteral("Anträge über den Jahreswechsel werden aktuell nicht unterstützt."));
    _past = addLine(QStringLiteral("vacationPastHint"), QStringLiteral("amber"));
    _past->setText(QStringLiteral("Hinweis: Das ausgewählte Datum liegt in der Vergangenheit."));
    _overlap = addLine(QStringLiteral("vacationOverlap"), QStringLiteral("error"));
    _overlap->setText(QStringLiteral("Fehler: Der Zeitraum überschneidet sich mit einem offenen oder genehmigten Antrag."));
    _endBefore = addLine(QStringLiteral("vacationEndBeforeStart"), QStringLiteral("error"));
    _endBefore->setText(QStringLiteral("Fehler: Enddatum darf nicht vor Startdatum liegen."));

    _stats->setObjectName(QStringLiteral("vacationStats"));
    _stats->setFrameShape(QFrame::NoFrame);
    // The row keeps the size layoutTiles() gives it. A resizable widget would be fitted to the
    // viewport instead.
    _stats->setWidgetResizable(false);
    _stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _stats->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *row = new QHBoxLayout(_tileRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(vfd::kTileGap);
    // The order matters: sync() addresses the tiles by index, 0 for the total, 1 approved, 2
    // pending, 3 remaining.
    for (const char *name : {"vacationTileTotal", "vacationTileApproved", "vacationTilePending", "vacationTileRemaining"}) {
        auto *tile = new vfd::FigureTile(QString::fromLatin1(name), _tileRow);
        row->addWidget(tile);
        _tiles << tile;
    }
    // The scroll area takes ownership of the row, which was created without a parent.
    _stats->setWidget(_tileRow);
    _stats->hide();
    _lines->addWidget(_stats);
    _selection = new vfd::FigureTile(QStringLiteral("vacationTileSelection"), this);
    _selection->hide();
    _lines->addWidget(_selection, 0, Qt::AlignLeft);
    _overbooking = addLine(QStringLiteral("vacationOverbooking"), QStringLiteral("error"));
    _overbooking->setText(
        QStringLiteral("Du möchtest mehr Tage buchen als übrig sind. Typ wird auf Sonderurlaub/Unbezahlt begrenzt."));

    _typeChoice->setObjectName(QStringLiteral("vacationTypeChoice"));
    _typeChoice->setMinimumWidth(160);
    syncTypeChoices(true);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so the index that
    // sync() sets never overwrites _type.
    connect(_typeChoice, &QComboBox::activated, this, [this](int index) {
        _type = static_cast<VacationRequestType>(_typeChoice->itemData(index).toInt());
        sync();
    });
    placeControls(_typeChoice);
    sync();
}

int VacationRequestForm::formYear() const
{
    // The start date decides which year's allowance counts; the end date has no say. A range from
    // 29 December 2025 to 2 January 2026 is judged by 2025, and canSubmit() refuses it anyway.
    return _start ? _start->year() : today().year();
}

int VacationRequestForm::requestedDays() const
{
    // Zero also stands for an incomplete range, and sync() hides the selection tile for it.
    if (!_context.vm || !_start || !_end)
        return 0;
    return days::workdaysInclusive(*_start, *_end, _context.vm->workdaysPerWeek());
}

bool VacationRequestForm::isOverbooking() const
{
    if (!_context.vm)
        return false;
    // Worked out afresh from the view model on each call. The chosen type plays no part, so the
    // answer stays true after a switch to unpaid leave and "Urlaub" stays off the list until the
    // range or the figures change.
    const int year = formYear();
    const auto allowance = _context.vm->allowanceForYear(year);
    const days::VacationStats stats =
        days::statsForYear(year, _context.vm->myRequests(), allowance, _context.vm->workdaysPerWeek());
    return days::isOverbooking(requestedDays(), allowance, stats);
}

bool VacationRequestForm::canSubmit() const
{
    // The tests for missing dates must come first, since the later ones dereference both dates.
    if (!_context.vm || !_start || !_end || *_end < *_start || _start->year() != _end->year())
        return false;
    if (!days::allowanceIsSet(_context.vm->allowanceForYear(_start->year())) || overlapsOwn())
        return false;
    // Exceeding the remaining days blocks ordinary vacation alone; special and unpaid leave may
    // still be sent.
    return _type != VacationRequestType::vacation || !isOverbooking();
}

void VacationRequestForm::syncTypeChoices(bool offerVacation)
{
    // The list is rebuilt when it is empty or the offer changes. Rebuilding loses the current
    // entry, so sync() selects the right one afterwards.
    if (_typeChoice->count() > 0 && offerVacation == _offersVacation)
        return;
    _offersVacation = offerVacation;
    const QSignalBlocker blocker(_typeChoice);
    _typeChoice->clear();
    // Each entry carries its enum value as data, because positions shift when "Urlaub" is left
    // out.
    if (offerVacation)
        _typeChoice->addItem(QStringLiteral("Urlaub"), int(VacationRequestType::vacation));
    _typeChoice->addItem(QStringLiteral("Sonderurlaub"), int(VacationRequestType::specialLeave));
    _typeChoice->addItem(QStringLiteral("Unbezahlt"), int(VacationRequestType::unpaid));
}

void VacationRequestForm::sync()
{
    if (!_context.vm)
        return;
    const TimetrackingVacationViewModel &vm = *_context.vm;
    const int year = formYear();
    const auto allowance = vm.allowanceForYear(year);
    const bool loading = vm.loadingAllowance();
    const bool set = days::allowanceIsSet(allowance);
    _loadingRow->setVisible(loading);
    // The allowance has three states: absent, present but not set up, and set. The first two each
    // have a line, the absent one being held back while a load is running; only the third shows
    // the figures.
    vfd::showLine(_notLoaded, !allowance && !loading,
                  QStringLiteral("Hinweis: Urlaubskonto für %1 ist noch nicht geladen.").arg(year));
    vfd::showLine(_notSetUp, allowance && !set,
                  QStringLiteral("Urlaubskonto für %1 ist noch nicht eingerichtet. Bitte Admin kontaktieren.").arg(year));
    vfd::showLine(_acrossYears, days::isAcrossYears(_start, _end));
    vfd::showLine(_past, days::liesInPast(_start, _end, today()));
    vfd::showLine(_overlap, overlapsOwn());
    vfd::showLine(_endBefore, days::endBeforeStart(_start, _end));

    const days::VacationStats stats = days::statsForYear(year, vm.myRequests(), allowance, vm.workdaysPerWeek());
    // The casts here hold because the constructor puts nothing but FigureTile objects into _tiles
    // and _selection.
    static_cast<vfd::FigureTile *>(_tiles[0])->setFullText(QStringLiteral("Gesamt: %1").arg(days::roundedFigure(stats.total)));
    static_cast<vfd::FigureTile *>(_tiles[1])
        ->setFullText(QStringLiteral("Genehmigt: %1 (%2)").arg(days::roundedFigure(stats.approvedDays)).arg(stats.approvedCount));
    static_cast<vfd::FigureTile *>(_tiles[2])
        ->setFullText(QStringLiteral("Offen: %1 (%2)").arg(days::roundedFigure(stats.pendingDays)).arg(stats.pendingCount));
    static_cast<vfd::FigureTile *>(_tiles[3])->setFullText(QStringLiteral("Übrig: %1").arg(days::roundedFigure(stats.remaining)));
    _stats->setVisible(set);
    const int requested = requestedDays();
    static_cast<vfd::FigureTile *>(_selection)->setFullText(QStringLiteral("Auswahl: %1").arg(requested));
    _selection->setVisible(set && requested > 0);

    const bool overbooking = isOverbooking();
    vfd::showLine(_overbooking, set && overbooking);
    syncTypeChoices(!overbooking);
    VacationRequestType shown = _type;
    if (overbooking && _type == VacationRequestType::vacation) {
        // "Urlaub" has just left the list, so looking it up would select nothing. The choice shows
        // unpaid leave while _type is still vacation, and canSubmit() keeps the send button
        // disabled until the two agree.
        shown = VacationRequestType::unpaid;
        // The choice follows after this frame, so that the user may still pick special leave.
        if (!_forcePending) {
            // sync() may run several times before the timer fires; the flag keeps it to one
            // pending switch.
            _forcePending = true;
            // With the form as context object, the callback is dropped if the form is destroyed
            // first.
            QTimer::singleShot(0, this, [this] {
                _forcePending = false;
                // Checked again because the user may have picked another type or a shorter range
                // meanwhile. The nested sync() then sees unpaid leave and sets no further timer. A
                // later shorter range does not turn the type back to vacation.
                if (_type == VacationRequestType::vacation && isOverbooking()) {
                    _type = VacationRequestType::unpaid;
                    sync();
                }
            });
        }
    }
    {
        const QSignalBlocker blocker(_typeChoice);
        _typeChoice->setCurrentIndex(_typeChoice->findData(int(shown)));
    }
    _startButton->setText(QStringLiteral("Start: ") + days::fmtDate(_start));
    _endButton->setText(QStringLiteral("Ende: ") + days::fmtDate(_end));
    _send->setEnabled(canSubmit());
    colourLines();
    // Comes after the texts and visibility are set, since the row's height is taken from a tile's
    // size hint.
    layoutTiles();
}

void VacationRequestForm::resizeEvent(QResizeEvent *event)
{
    VacationFormCard::resizeEvent(event);
    layoutTiles();
}

void VacationRequestForm::layoutTiles()
{
    const int available = contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    // A content width of 800 less margins of 16 leaves 768, so tiles get (768 - 18) / 4 = 187 and
    // the row of 766 fits. A width of 500 leaves 468; the tiles stay at 150, and the row of 618
    // scrolls.
    const int tileWidth = std::max(vfd::kTileMinWidth, (available - 3 * vfd::kTileGap) / 4);
    for (QLabel *tile : std::as_const(_tiles))
        tile->setFixedWidth(tileWidth);
    _selection->setFixedWidth(tileWidth);
    const int rowWidth = 4 * tileWidth + 3 * vfd::kTileGap;
    const int tileHeight = _tiles.first()->sizeHint().height();
    _tileRow->setFixedSize(rowWidth, tileHeight);
    const bool scrolls = rowWidth > available;
    // The scroll bar gets extra height of its own, otherwise it would take the space from the
    // tiles.
    _stats->setFixedHeight(tileHeight + (scrolls ? _stats->horizontalScrollBar()->sizeHint().height() : 0));
}

void VacationRequestForm::startPicked(const QDate &date)
{
    // Only the start date triggers a load, because formYear() follows the start.
    if (_context.vm && _context.log)
        fireAndForget(loadAllowance(date.year()), *_context.log, QStringLiteral("Vacation allowance load"));
}

QCoro::Task<> VacationRequestForm::loadAllowance(int year)
{
    try {
        QCoro::Task<mervane_shared::VacationAllowance> load = _context.vm->refreshMyAllowance(_context.companyId, year);
        // No member is touched after this wait, so the coroutine needs no Mounted guard.
        co_await std::move(load);
    } catch (...) { // by design: the form's hint tells that the allowance is missing
    }
}

QCoro::Task<> VacationRequestForm::submit()
{
    if (!_start || !_end || !_context.vm)
        co_return;
    Mounted self(this);
    // Dates, type and reason are copied before the first wait, so what is sent is exactly what was
    // checked, even if the form changes meanwhile.
    const QDate start = *_start;
    const QDate end = *_end;
    const VacationRequestType type = _type;
    const QString reason = reasonText();
    TimetrackingVacationViewModel *vm = _context.vm;
    const QString badRange = QStringLiteral("Ungültiger Zeitraum");
    QString title;
    QString text;
    // The first failing check wins, and an empty title afterwards means that all passed. The order
    // matters: the year must be single and its allowance set before overbooking is judged.
    if (end < start) {
        title = badRange;
        text = QStringLiteral("Enddatum muss nach Startdatum liegen.");
    } else if (start.year() != end.year()) {
        title = badRange;
        text = QStringLiteral("Anträge über den Jahreswechsel werden aktuell nicht unterstützt.");
    } else if (!days::allowanceIsSet(vm->allowanceForYear(start.year()))) {
        title = QStringLiteral("Urlaubskonto nicht eingerichtet");
        text = QStringLiteral("Für das Jahr %1 wurde noch kein Urlaubskonto gesetzt.").arg(start.year());
    } else if (type == VacationRequestType::vacation && isOverbooking()) {
        title = QStringLiteral("Zu viele Urlaubstage");
        text = QStringLiteral("Du hast nicht genug Urlaubstage übrig. Bitte stelle den Typ auf Sonderurlaub oder Unbezahlt.");
    } else if (overlapsOwn()) {
        title = QStringLiteral("Zeitraum überschneidet sich");
        text = QStringLiteral("Es existiert bereits ein offener oder genehmigter Antrag in diesem Zeitraum.");
    }
    if (!title.isEmpty()) {
        co_await notice(title, text);
        co_return;
    }
    QPointer<ProgressDialog> progress = ProgressDialog::showOver(this, QStringLiteral("Antrag wird gesendet…"));
    // A co_await is not allowed inside a catch handler, so the reason is kept here and the failure
    // dialog is awaited further down.
    std::optional<QString> failure;
    try {
        QCoro::Task<mervane_shared::VacationRequest> sending = vm->create(_context.companyId, start, end, reason, type);
        co_await std::move(sending);
    } catch (...) { // shown in the failure dialog below
        failure = exceptionReason(std::current_exception());
    }
    // Done before the check on self, so that the progress dialog is closed even when the form has
    // gone. The QPointer covers the dialog itself having been destroyed.
    if (progress)
        progress->finish();
    if (!self)
        co_return;
    if (!failure) {
        // Only success empties the form; after a failure the entries stay for another try. The
        // type returns to vacation, undoing a forced or chosen change.
        resetDatesAndReason();
        _type = VacationRequestType::vacation;
        sync();
        co_return;
    }
    co_await notice(QStringLiteral("Antrag fehlgeschlagen"), *failure);
}

// ---- the sick-note form ------------------------------------------------------------------------

SickNoteForm::SickNoteForm(QWidget *parent)
    : VacationFormCard(QStringLiteral("sickNoteForm"), QStringLiteral("Krankmeldung erstellen"), parent)
{
    _acrossYears = addLine(QStringLiteral("sickAcrossYears"), QStringLiteral("error"));
    _acrossYears->setText(QStringLiteral("Krankmeldungen über den Jahreswechsel werden aktuell nicht unterstützt."));
    _past = addLine(QStringLiteral("sickPastHint"), QStringLiteral("amber"));
    _past->setText(QStringLiteral("Hinweis: Das ausgewählte Datum liegt in der Vergangenheit."));
    _endBefore = addLine(QStringLiteral("sickEndBeforeStart"), QStringLiteral("error"));
    _endBefore->setText(QStringLiteral("Fehler: Enddatum darf nicht vor Startdatum liegen."));
    _overlap = addLine(QStringLiteral("sickOverlap"), QStringLiteral("error"));
    _overlap->setText(QStringLiteral("Fehler: Der Zeitraum überschneidet sich mit einem offenen oder genehmigten Antrag."));
    // The base card names its controls for the request form, so they are renamed here. The reason
    // field's new name has to be in place before placeControls() derives the label's name from it.
    _startButton->setObjectName(QStringLiteral("sickStartButton"));
    _endButton->setObjectName(QStringLiteral("sickEndButton"));
    _reason->setObjectName(QStringLiteral("sickReasonField"));
    _send->setObjectName(QStringLiteral("sickSendButton"));
    placeControls(nullptr);
    sync();
}

bool SickNoteForm::canSubmit() const
{
    // Unlike a leave request, a sick note needs no allowance and no remaining days; a complete,
    // ordered range within one year and free of overlap is enough.
    return _start && _end && !(*_end < *_start) && _start->year() == _end->year() && !overlapsOwn();
}

void SickNoteForm::sync()
{
    // For a reversed range the year and overlap hints would only distract, so they wait until the
    // order is right and the end-before-start line speaks alone on that matter.
    const bool ordered = _start && _end && !(*_end < *_start);
    vfd::showLine(_acrossYears, ordered && days::isAcrossYears(_start, _end));
    vfd::showLine(_past, days::liesInPast(_start, _end, today()));
    vfd::showLine(_endBefore, days::endBeforeStart(_start, _end));
    vfd::showLine(_overlap, ordered && overlapsOwn());
    _startButton->setText(QStringLiteral("Start: ") + days::fmtDate(_start));
    _endButton->setText(QStringLiteral("Ende: ") + days::fmtDate(_end));
    _send->setEnabled(canSubmit());
    colourLines();
}

QCoro::Task<> SickNoteForm::submit()
{
    if (!_start || !_end || !_context.vm)
        co_return;
    Mounted self(this);
    // Copied before any wait, as in the request form, so later edits cannot alter what is sent.
    const QDate start = *_start;
    const QDate end = *_end;
    const QString reason = reasonText();
    TimetrackingVacationViewModel *vm = _context.vm;
    QString title;
    QString text;
    if (end < start) {
        title = QStringLiteral("Ungültiger Zeitraum");
        text = QStringLiteral("Enddatum muss nach Startdatum liegen.");
    } else if (start.year() != end.year()) {
        title = QStringLiteral("Ungültiger Zeitraum");
        text = QStringLiteral("Krankmeldungen über den Jahreswechsel werden aktuell nicht unterstützt.");
    } else if (overlapsOwn()) {
        title = QStringLiteral("Zeitraum überschneidet sich");
        text = QStringLiteral("Es existiert bereits ein offener oder genehmigter Antrag in diesem Zeitraum.");
    }
    if (!title.isEmpty()) {
        co_await notice(title, text);
        co_return;
    }
    QPointer<ProgressDialog> progress =
        ProgressDialog::showOver(this, QStringLiteral("<b>Krankmeldung senden</b><br>Wird gesendet…"));
    std::optional<QString> failure;
    try {
        // A sick note goes through the same create() call as a leave request and differs by its
        // fixed type.
        QCoro::Task<mervane_shared::VacationRequest> sending =
            vm->create(_context.companyId, start, end, reason, VacationRequestType::sick);
        co_await std::move(sending);
    } catch (...) { // shown in the failure dialog below
        failure = exceptionReason(std::current_exception());
    }
    // The progress dialog is closed first, whether or not the form still exists; members are
    // touched only after the guard below.
    if (progress)
        progress->finish();
    if (!self)
        co_return;
    if (!failure) {
        // There is no type to restore here, so clearing the dates and the reason is enough. A
        // failure leaves them in place.
        resetDatesAndReason();
        sync();
        co_return;
    }
    co_await notice(QStringLiteral("Fehler"), QStringLiteral("Krankmeldung konnte nicht gesendet werden: ") + *failure);
}

} // namespace palvero
