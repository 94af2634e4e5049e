#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class CollapsibleSection;
class CustomerPriceListsModel;
class SessionLog;
class Spinner;

/// The price lists assigned to the customer being edited, folded away when the dialog opens.
/// Each change goes to the backend at once.
class CustomerPriceListSection final : public QWidget {
    Q_OBJECT
public:
    CustomerPriceListSection(CustomerPriceListsModel &model, SessionLog &log, const QString &title,
                             QWidget *parent = nullptr);

    CollapsibleSection *section() const { return _section; }
    /// Gives way to the dialog's own save.
    void setSaving(bool saving);
    void sync();

private:
    CustomerPriceListsModel &_model;
    SessionLog &_log;
    bool _saving = false;
    CollapsibleSection *_section;
    QToolButton *_refresh;
    QPushButton *_assign;
    Spinner *_spinner;
    QLabel *_none;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
};

} // namespace palvero
