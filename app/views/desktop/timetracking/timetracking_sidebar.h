#pragma once

#include "toolkit/line_icon.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QAction;
class QVBoxLayout;

namespace palvero {

class CollapsibleSection;
class TimetrackingScreenViewModel;

/// One account of the sidebar: an icon, the name and a subtitle, each cut with an ellipsis;
/// highlighted while it is the viewed user.
class TimetrackingAccountRow final : public QAbstractButton {
    Q_OBJECT
public:
    TimetrackingAccountRow(LineIcon icon, QString title, QString subtitle, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    LineIcon icon() const { return _icon; }
    void setTitle(const QString &title);
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LineIcon _icon;
    QString _title;
    QString _subtitle;
    bool _selected = false;
};

/// The time-tracking screen's sidebar: "Einstellungen", the "Accounts" section with the own
/// account and, for a manager, the member search and the other members, and "Export".
class TimetrackingSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;

    /// `onSwitchUser` is the viewed-user switch; `onExport` opens the export.
    TimetrackingSidebar(TimetrackingScreenViewModel &screen, std::function<void(const QString &)> onSwitchUser,
                        std::function<void()> onExport, QWidget *parent = nullptr);

    void sync();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildMemberRows();
    /// The search, clear and export icons in the current theme's colours.
    void applyIcons();

    TimetrackingScreenViewModel &_screen;
    std::function<void(const QString &)> _onSwitchUser;
    std::function<void()> _onExport;
    CollapsibleSection *_accounts;
    TimetrackingAccountRow *_ownRow;
    QLineEdit *_search;
    QAction *_searchIcon = nullptr;
    QAction *_clearSearch = nullptr;
    QPushButton *_exportButton = nullptr;
    QLabel *_othersHeading;
    QWidget *_memberRows;
    QVBoxLayout *_memberRowsLayout;
    QLabel *_nothingVisible;
    QString _shownRowsKey;
};

} // namespace palvero
