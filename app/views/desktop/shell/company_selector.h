#pragma once

#include "mervane_shared/models/company.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace palvero {

class LocalizationScope;

/// The shell's company selector: a searchable drop-down over the offered companies when
/// editable, else the selected company's name.
class CompanySelector final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kListMaxHeight = 350;

    CompanySelector(const LocalizationScope &texts, std::function<void(const mervane_shared::Company &)> onChosen,
                    QWidget *parent = nullptr);

    void setState(bool editable, const QList<mervane_shared::Company> &companies,
                  const std::optional<mervane_shared::Company> &selected);

    bool isEditable() const { return _editable; }
    QString title() const;
    /// Opens the drop-down (editable only).
    void openMenu();
    /// The drop-down's search field and list, for the menu shown by `openMenu`.
    QLineEdit *searchField() const { return _search; }
    QListWidget *list() const { return _list; }
    QLabel *emptyText() const { return _empty; }
    QFrame *menu() const { return _menu; }

private:
    void applyFilter();

    const LocalizationScope &_texts;
    std::function<void(const mervane_shared::Company &)> _onChosen;
    QToolButton *_button;
    QLabel *_readOnly;
    QFrame *_menu;
    QLineEdit *_search;
    QListWidget *_list;
    QLabel *_empty;
    bool _editable = false;
    QList<mervane_shared::Company> _offered;
};

} // namespace palvero
