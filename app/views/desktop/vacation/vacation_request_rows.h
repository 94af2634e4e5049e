#pragma once

#include "mervane_shared/models/vacation_request.h"
#include "toolkit/input_barrier.h"
#include "toolkit/theme_roles.h"
#include "viewmodels/vacation/vacation_list_rules.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace palvero {

class Spinner;

namespace vacation_rows {

/// Column widths of the wide rows and their header, so that both line up.
constexpr int kIconWidth = 24;
constexpr int kRangeWidth = 210;
constexpr int kTypeWidth = 120;
constexpr int kStatusWidth = 210;
constexpr int kActionsWidth = 184;
constexpr int kColumnGap = 12;
constexpr int kBeforeActions = 8;
constexpr QRgb kAmber = 0xFFFF8F00;
constexpr QRgb kGreen = 0xFF388E3C;

QColor statusColor(const ThemeColors &colors, vacation_lists::StatusTone tone);
/// An umbrella for leave, a cross for sick notes, drawn in `colour`.
QPixmap typeIcon(mervane_shared::VacationRequestType type, const QColor &colour, int size);

} // namespace vacation_rows

/// The status label in a rounded frame of the status colour.
class VacationStatusPill final : public QWidget {
    Q_OBJECT
public:
    explicit VacationStatusPill(const mervane_shared::VacationRequest &request, QWidget *parent = nullptr);
    const QString &text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    vacation_lists::StatusTone _tone;
};

/// The column header of the wide rows: an empty icon column, then the column names.
QWidget *wideRowHeader(QWidget *parent);

/// A row of an own list: icon, range, type, reason, status and the row's actions.
class VacationWideRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> requestCancellation;
        std::function<void()> edit;
        std::function<void()> remove;
    };
    VacationWideRow(const mervane_shared::VacationRequest &request, bool busy, Actions actions, QWidget *parent = nullptr);
    const mervane_shared::VacationRequest &request() const { return _request; }

private:
    mervane_shared::VacationRequest _request;
};

/// A dense row of the manager's lists: type icon, "<name> · <range>", "<type> · <status>[ ·
/// <reason>]", and the collision line and a further small line where given. Painted in one
/// piece, since "Manage" may hold many of them.
class VacationCompactRow final : public QWidget {
    Q_OBJECT
public:
    /// `collisions` below 1 shows no collision line.
    VacationCompactRow(const mervane_shared::VacationRequest &request, int collisions, const QString &extraLine = {},
                       QWidget *parent = nullptr);
    const mervane_shared::VacationRequest &request() const { return _request; }
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    /// "Kollision: <n>", or empty.
    const QString &collisionText() const { return _collision; }
    const QString &extraLine() const { return _extra; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mervane_shared::VacationRequest _request;
    QString _title;
    QString _subtitle;
    QString _collision;
    QString _extra;
};

/// Covers a list while it loads: the surface at 55 % with a spinner; takes all input.
class VacationListVeil final : public InputBarrier {
    Q_OBJECT
public:
    explicit VacationListVeil(QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Spinner *_spinner;
};

} // namespace palvero
