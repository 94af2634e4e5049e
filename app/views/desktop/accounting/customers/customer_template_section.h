#pragma once

#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class CustomerDialogViewModel;
class SessionLog;
class Spinner;

/// The customer dialog's document template per document type (its texts are English in both
/// languages): a header with refresh and add, the error text, and one row per choice.
class CustomerTemplateSection final : public QWidget {
    Q_OBJECT
public:
    CustomerTemplateSection(CustomerDialogViewModel &model, SessionLog &log, QWidget *parent = nullptr);

    QToolButton *addButton() const { return _add; }
    QToolButton *refreshButton() const { return _refresh; }
    /// The "Doc type" and "Template" dropdowns of row `row`.
    QComboBox *docTypeBox(int row) const;
    QComboBox *templateBox(int row) const;

    void sync();

private:
    struct Row {
        QWidget *widget;
        QComboBox *docType;
        QComboBox *templateChoice;
        QToolButton *remove;
    };
    Row makeRow(int index);

    CustomerDialogViewModel &_model;
    QToolButton *_refresh;
    QToolButton *_add;
    QLabel *_error;
    Spinner *_spinner;
    QLabel *_none;
    QVBoxLayout *_rowsLayout;
    QList<Row> _rows;
};

} // namespace palvero
