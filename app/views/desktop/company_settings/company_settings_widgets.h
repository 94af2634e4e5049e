#pragma once

#include "toolkit/input_barrier.h"
#include "toolkit/line_icon.h"
#include "viewmodels/company_settings/company_settings_view_model.h"

#include <QtCore/QString>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;

namespace company_widgets {

/// The module's text of `key` below "companySettings.".
QString text(EngineContext &context, const char *key);

/// A card with a vertical layout inside its padding.
QFrame *card(QWidget *parent, QVBoxLayout **layout);
/// A section heading.
QLabel *heading(QWidget *parent, const QString &objectName);
/// A subheading inside a card.
QLabel *subheading(QWidget *parent);
/// A thin horizontal line between rows.
QFrame *thinLine(QWidget *parent);
/// A button with an outline instead of a fill.
QPushButton *outlinedButton(QWidget *parent, const QString &objectName, std::optional<LineIcon> icon = {});
/// A filled button.
QPushButton *filledButton(QWidget *parent, const QString &objectName, std::optional<LineIcon> icon = {});

/// Gives every button below `root` made with an icon that icon in the theme's colours.
void paintButtonIcons(QWidget *root);

/// Keeps the input and the field in step both ways; the input only takes a changed text, so
/// its cursor stays where it is while the user types.
void bindText(QLineEdit *edit, TextField &field);
void bindText(QPlainTextEdit *edit, TextField &field);

/// A label above an input, as one widget; `edit()` is the input.
class LabeledField final : public QWidget {
    Q_OBJECT
public:
    LabeledField(QWidget *parent, const QString &objectName, TextField &field);

    QLabel *label() const { return _label; }
    QLineEdit *edit() const { return _edit; }

private:
    QLabel *_label;
    QLineEdit *_edit;
};

/// A black veil of a quarter opacity with a spinner in its middle, over the whole parent,
/// that takes every input while shown.
class ScrimOverlay final : public InputBarrier {
    Q_OBJECT
public:
    ScrimOverlay(QWidget *parent, const QString &objectName, int cornerRadius, int spinnerDiameter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _cornerRadius;
};

} // namespace company_widgets

} // namespace palvero
