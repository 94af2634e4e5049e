#pragma once

#include <QtCore/QString>
#include <QtWidgets/QLabel>

#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace palvero::admin_widgets {

/// A line in the theme's error colour, hidden while it has no text.
class ErrorLine final : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLine(const QString &objectName, QWidget *parent = nullptr);
    void setError(const std::optional<QString> &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void colour();
};

QLabel *mutedLabel(const QString &text, const QString &objectName, QWidget *parent = nullptr);
QLabel *titleLabel(const QString &text, QWidget *parent = nullptr);
/// A thin running bar.
QProgressBar *thinProgress(const QString &objectName, QWidget *parent = nullptr);
QToolButton *iconButton(const QString &objectName, const QString &glyph, const QString &tooltip,
                        QWidget *parent = nullptr);
QPushButton *textButton(const QString &objectName, const QString &text, bool filled, QWidget *parent = nullptr);
/// A search field with a search mark in front and a clear button ("Leeren") while it holds text.
QLineEdit *searchField(const QString &objectName, const QString &placeholder, QWidget *parent = nullptr);
/// The clear button of a search field.
QToolButton *clearButtonOf(QLineEdit *field);
/// Removes and deletes every item of the layout.
void clearLayout(QVBoxLayout *layout);
QWidget *divider(QWidget *parent = nullptr);

} // namespace palvero::admin_widgets
