#pragma once

#include <QtWidgets/QLineEdit>

class QLabel;

namespace palvero {

/// The general ledger's account filter: a one-line field with a search icon at its start and a
/// label that rests inside while the field is empty and unfocused, and floats to its top edge
/// otherwise.
class ReportAccountField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ReportAccountField(const QString &name, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    /// Whether the label stands at the top edge rather than inside the field.
    bool labelFloats() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void place();

    QLabel *_label;
};

} // namespace palvero
