#pragma once

#include "toolkit/elided_label.h"
#include "toolkit/input_barrier.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QPlainTextEdit;
class QStyledItemDelegate;
class QToolButton;

namespace palvero {

class EngineContext;

/// Widgets the module's main screen, lists and overview share.
namespace plantrail_ui {

/// None for an empty text.
std::optional<QString> noneWhenEmpty(const QString &text);
/// The small label above a form field.
QLabel *fieldLabel(const QString &text, QWidget *parent);

/// The module's text of `key`.
QString text(EngineContext &context, const char *key);
/// Paints the label's text in `color` (a style sheet, so the application sheet cannot win).
void setTextColor(QWidget *widget, const QColor &color);
void setMuted(QWidget *widget);
void setErrorColor(QWidget *widget);
/// A small rounded label on the secondary container, as a status pill or a plain chip.
void setPill(QLabel *label);
void setBold(QWidget *widget, bool bold = true);
/// A rounded card (the theme's card style).
QFrame *card(QWidget *parent = nullptr);
QFrame *divider(QWidget *parent = nullptr);
/// `font` at 85 % for a secondary line, whether the style sheet sized it in points or pixels.
QFont smallerFont(QFont font);
/// Takes every item out of `layout`, deleting the widgets it held.
void clearLayout(QLayout *layout);
/// Lets a multi-line field show between `minLines` and `maxLines` lines of text inside the
/// theme's field padding.
void setVisibleLines(QPlainTextEdit *edit, int minLines, int maxLines);
/// Lets a multi-line field grow with its text from `minLines` to `maxLines` lines, so that a new
/// line shows at once instead of scrolling what was written out of sight.
void growWithLines(QPlainTextEdit *edit, int minLines, int maxLines);

/// The item role of an assignee entry's e-mail, shown by `memberDelegate` on a second line.
constexpr int kMemberEmailRole = Qt::UserRole + 1;
/// Assignee entries: the name, and the e-mail (when there is one) on a smaller muted second line.
QStyledItemDelegate *memberDelegate(QObject *parent);

/// The shared row menu: "open", "edit", "delete" under a vertical-dots button "Aktionen".
QToolButton *actionMenuButton(QWidget *parent, EngineContext &context,
                              std::function<void(const QString &value)> chosen, int iconSize = 20);

/// A centred card of at most 560 px: a bold headline over a muted message.
class ContentPlaceholder final : public QWidget {
    Q_OBJECT
public:
    ContentPlaceholder(const QString &headline, const QString &message, QWidget *parent = nullptr);

private:
    QLabel *_headline;
    QLabel *_message;
};

/// A veil over a busy card that keeps the pointer from it: the surface at 55 % (dark) or 70 %
/// (light), rounded 12, with a small raised card holding a spinner and the message. The keyboard
/// goes on: a search typed into the card is not cut off by a reload.
class LoadingOverlay final : public InputBarrier {
    Q_OBJECT
public:
    LoadingOverlay(QWidget *target, const QString &message, int maxCardWidth);

    void setLoading(bool loading) { setVisible(loading); }
    void setMessage(const QString &message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *_card;
    QLabel *_label;
};

} // namespace plantrail_ui
} // namespace palvero
