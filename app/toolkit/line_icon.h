#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPainterPath>

#include <initializer_list>

class QPainter;
class QRectF;

namespace palvero {

/// Outlined pictograms drawn as vector paths on a 24-unit grid, so they keep one stroke weight
/// at every size and take any colour.
enum class LineIcon {
    add,
    adminPanelSettings,
    autoAwesome,
    beachAccess,
    calendarToday,
    checkCircle,
    chevronLeft,
    chevronRight,
    circle,
    close,
    contentCopy,
    deleteBin,
    description,
    download,
    event,
    eventAvailable,
    eventBusy,
    lock,
    lockOpen,
    mail,
    person,
    personAdd,
    play,
    playlistAddCheck,
    save,
    schedule,
    search,
    star,
    starOutline,
    stop,
    undo,
    viewWeek,
    // The sales lists' row actions and list controls.
    pdfDocument,
    checkBadge,
    moreVertical,
    edit,
    deleteOutline,
    visibility,
    visibilityOff,
    receipt,
    refresh,
    // The accounting dashboard's items and actions.
    trendingUp,
    trendingDown,
    showChart,
    wallet,
    receiptLong,
    requestQuote,
    factCheck,
    accountBalance,
    donutLarge,
    category,
    warning,
    bolt,
    shoppingCartCheckout,
    assessment,
    waterfallChart,
    upload,
    swapHoriz,
    pendingActions,
    // The shift planning's toolbar, boxes and form.
    filterList,
    group,
    repeat,
    badge,
    eventRepeat,
    // The record pages' error card and run history.
    errorOutline,
    history,
    // The vacation forms and request lists.
    check,
    send,
    sick,
    // The settings, profile and company settings screens: bars, rails and section actions.
    menu,
    palette,
    language,
    keyboard,
    notifications,
    shield,
    privacyTip,
    info,
    logout,
    apartment,
    supportAgent,
    addLocation,
    addBusiness,
    calendarMonth,
    // The journal lines' jump to an entry.
    openInNew,
    // The week calendar's badges and the app shell's bar.
    place,
    arrowBack,
    settings,
    share,
    accountCircle,
    expandMore,
};

/// Paints `icon` centred in the largest square inside `box`.
void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &color);

/// `icon` as an icon of `size` px square (drawn at twice the size for scaled screens).
QIcon lineIcon(LineIcon icon, const QColor &color, int size = 18);

/// A pictogram of a screen's own on the same grid: the paths drawn with the stroke and the
/// ones filled.
struct LineDrawing {
    QPainterPath lines;
    QPainterPath solid;
};

/// A polyline and a circle on the 24-unit grid, to make such drawings from.
QPainterPath linePolyline(std::initializer_list<QPointF> points);
QPainterPath lineCircle(QPointF centre, qreal radius);

/// `drawing` painted and made an icon as the set above is.
void paintLineDrawing(QPainter &painter, const LineDrawing &drawing, const QRectF &box,
                      const QColor &color);
QIcon lineIcon(const LineDrawing &drawing, const QColor &color, int size = 18);

} // namespace palvero
