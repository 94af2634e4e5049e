#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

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
    lock,
    mail,
    person,
    personAdd,
    play,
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
};

/// Paints `icon` centred in the largest square inside `box`.
void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &color);

/// `icon` as an icon of `size` px square (drawn at twice the size for scaled screens).
QIcon lineIcon(LineIcon icon, const QColor &color, int size = 18);

} // namespace palvero
