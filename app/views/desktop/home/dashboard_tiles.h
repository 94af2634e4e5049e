#pragma once

#include "toolkit/line_icon.h"

#include <QtWidgets/QFrame>

#include <memory>

class QLabel;

namespace palvero {

class DashboardPresenceViewModel;
class DragStart;
class ElidedLabel;
class EngineContext;
class LocalizationScope;

/// What the tiles read: the engine (session, events, clock) and the dashboard's presence.
struct DashboardTileServices {
    EngineContext &context;
    DashboardPresenceViewModel &presence;
};

/// The common frame of a tile: a card with the icon, the bold title (the tile's title by its id)
/// and the drag handle in its header, 12 px space, and the content filling the rest.
class DashboardTile final : public QFrame {
    Q_OBJECT
public:
    static constexpr const char *kMimeType = "application/x-palvero-dashboard-tile";

    /// The card's inner margin; a press on it, as on the handle, begins a reorder.
    static constexpr int kMargin = 16;

    DashboardTile(LocalizationScope &l10n, LineIcon icon, const QString &id, QWidget *content, double height,
                  QWidget *parent = nullptr);
    ~DashboardTile() override;

    QWidget *content() const { return _content; }
    QWidget *dragHandle() const { return _handle; }
    double height() const { return _height; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyTheme();
    void applyTexts();
    bool onMargin(const QPoint &at) const;

    LocalizationScope &_l10n;
    LineIcon _tileIcon;
    QString _id;
    QLabel *_icon;
    ElidedLabel *_title;
    QWidget *_handle;
    QWidget *_content;
    double _height;
    std::unique_ptr<DragStart> _dragStart;
};

QWidget *buildWelcomeTile(double height, const DashboardTileServices &services);
QWidget *buildClockTile(double height, const DashboardTileServices &services);
QWidget *buildMyProfileTile(double height, const DashboardTileServices &services);
QWidget *buildCompanyInfoTile(double height, const DashboardTileServices &services);
QWidget *buildMembersTile(double height, const DashboardTileServices &services);

} // namespace palvero
