#pragma once

#include <QtWidgets/QFrame>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class DocumentTemplatesViewModel;
class SessionLog;
class ToggleSwitch;

/// The list pane: refresh and new, "Show inactive", the search field and one row per template
/// (the unsaved template first while there is one).
class TemplateListPane final : public QFrame {
    Q_OBJECT
public:
    TemplateListPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    /// The ids of the rows shown, in order ("" for the unsaved template's row).
    QStringList rowIds() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcons();
    void sync();
    void rebuildRows();

    DocumentTemplatesViewModel &_model;
    SessionLog &_log;
    QToolButton *_refresh;
    QToolButton *_new;
    ToggleSwitch *_showInactive;
    QLineEdit *_search;
    QAction *_searchIcon = nullptr;
    QAction *_clear = nullptr;
    QWidget *_rows = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
};

} // namespace palvero
