#pragma once

#include "toolkit/line_icon.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>

#include <variant>

class QAbstractButton;
class QLabel;
class QWidget;

namespace palvero {

/// The pictograms of the module's boards, sidebar and dialogs that the shared set lacks, drawn
/// on the same 24-unit grid with the same stroke.
enum class PlantrailScreenIcon {
    viewKanban,
    viewList,
    timeline,
    folder,
    workspaces,
    dashboard,
    tune,
    expandLess,
    expandMore,
    group,
    history,
    addTask,
    error,
    dragIndicator,
    checkBox,
    checkBoxBlank,
};

/// `icon` in `color`, `size` px square (drawn at twice the size for scaled screens).
QIcon plantrailScreenIcon(PlantrailScreenIcon icon, const QColor &color, int size = 18);

namespace plantrail_icons {

/// Any drawn pictogram the module's screens show.
using Shape = std::variant<LineIcon, PlantrailScreenIcon, PlantrailGlyph>;

/// The theme colour an icon is drawn in.
enum class Ink { muted, onSurface, primary, error, onPrimary };

QIcon icon(const Shape &shape, const QColor &color, int size = 18);

/// Gives `button` the drawn `shape` in the theme's `ink`, drawn again whenever the theme
/// changes; a second call replaces the shape or the ink.
void setIcon(QAbstractButton *button, const Shape &shape, Ink ink = Ink::muted, int size = 18);
/// The same for a label that shows the pictogram as its picture.
void setPicture(QLabel *label, const Shape &shape, Ink ink = Ink::muted, int size = 18);
/// A label showing `shape`, `size` px square.
QLabel *picture(QWidget *parent, const Shape &shape, Ink ink = Ink::muted, int size = 18);

} // namespace plantrail_icons
} // namespace palvero
