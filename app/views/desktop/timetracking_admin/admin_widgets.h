#pragma once

#include "toolkit/line_icon.h"
#include "toolkit/theme_roles.h"

#include <QtCore/QString>
#include <QtWidgets/QLabel>

#include <functional>
#include <optional>
#include <variant>

class QAbstractButton;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace palvero::admin_widgets {

/// A line in the theme's error colour, hidden while it has no text.
class ErrorLine final : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLine(const QString &objectName, QWidget *parent = nullptr);
    void setError(const std::optional<QString> &text);
};

/// Gives `widget` the style sheet `sheet` makes of the theme's colours, again after each palette change.
void keepThemedSheet(QWidget *widget, std::function<QString(const ThemeColors &)> sheet);

/// A chip: the text in a rounded outline of the theme's outline colour.
QLabel *chipLabel(const QString &text, const QString &objectName, QWidget *parent = nullptr);

/// What an icon shows: a toolkit pictogram or one of the administration's own.
using IconFace = std::variant<LineIcon, LineDrawing>;
/// The colour role an icon is drawn in; it follows every theme switch.
enum class Ink { onSurfaceVariant, onPrimary, primary, onSecondaryContainer };

/// Pictograms the toolkit has no counterpart for.
LineDrawing pinDrawing();
LineDrawing pinOffDrawing();
LineDrawing locateDrawing();

/// Draws `face` on `button` in `ink` (faded while disabled), again after each palette change.
void giveIcon(QAbstractButton *button, IconFace face, Ink ink);
/// An icon of `size` px on `label`, kept in `ink` across theme switches.
QLabel *iconLabel(const QString &objectName, IconFace face, Ink ink, int size, QWidget *parent = nullptr);
/// The ink `widget` is drawn in now, as the theme gives it.
QColor inkColor(const QWidget *widget, Ink ink);

QLabel *mutedLabel(const QString &text, const QString &objectName, QWidget *parent = nullptr);
QLabel *titleLabel(const QString &text, QWidget *parent = nullptr);
/// A thin running bar.
QProgressBar *thinProgress(const QString &objectName, QWidget *parent = nullptr);
QToolButton *iconButton(const QString &objectName, IconFace face, const QString &tooltip, QWidget *parent = nullptr);
QPushButton *textButton(const QString &objectName, const QString &text, bool filled, QWidget *parent = nullptr);
/// A filled button with `face` in front of its text.
QPushButton *filledIconButton(const QString &objectName, IconFace face, const QString &text, QWidget *parent = nullptr);
/// A tonal button (secondary container) with `face` in front of its text.
QPushButton *tonalButton(const QString &objectName, IconFace face, const QString &text, QWidget *parent = nullptr);
/// A search field with a search mark in front and a clear button ("Leeren") while it holds text.
QLineEdit *searchField(const QString &objectName, const QString &placeholder, QWidget *parent = nullptr);
/// The clear button of a search field.
QToolButton *clearButtonOf(QLineEdit *field);
/// A frameless scroll area over a column of rows (no margins, no spacing) put in `rows`; its
/// viewport lets the page or dialog behind show through.
QScrollArea *rowsScroll(const QString &objectName, QVBoxLayout *&rows, QWidget *parent = nullptr);
/// Removes and deletes every item of the layout.
void clearLayout(QVBoxLayout *layout);
QWidget *divider(QWidget *parent = nullptr);

} // namespace palvero::admin_widgets
