#pragma once

#include <QtWidgets/QAbstractButton>

class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;

namespace palvero {

class Spinner;

/// An entry of the sidebar's head: icon, title, an optional subtitle and a busy spinner.
class SidebarTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarTile(const QString &objectName, QWidget *parent = nullptr);

    void setContent(const QIcon &icon, const QString &title, const QString &subtitle);
    void setBusy(bool busy);
    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_icon;
    QLabel *_title;
    QLabel *_subtitle;
    Spinner *_spinner;
};

/// One item of a section: chevron and title, highlighted while selected; in customise mode an
/// eye button at its end, and drawn faint while hidden.
class SidebarItemEntry final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItemEntry(const QString &key, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString titleText() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    /// In customise mode: the eye button shows, clicks do nothing, hidden entries are faint.
    void setCustomizing(bool customizing, bool hidden, const QString &eyeToolTip);
    QToolButton *eyeButton() const { return _eye; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void eyePressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *_chevron;
    QLabel *_title;
    QToolButton *_eye;
    QGraphicsOpacityEffect *_faint;
    bool _highlighted = false;
    bool _customizing = false;
    bool _hidden = false;
};

} // namespace palvero
