#pragma once

#include "toolkit/number_rule.h"

#include <QtWidgets/QLineEdit>

#include <optional>

namespace palvero {

/// A one-line field for a number that writes and reads it by one `NumberRule`. The field keeps
/// what the user types; an edit that reads is reported by `valueEdited`, one that does not marks
/// the field refused (property "numberRefused", tooltip the fault text) until the text reads.
class NumberField final : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(const NumberRule &rule = NumberRule::shortest(), QWidget *parent = nullptr);

    const NumberRule &rule() const { return _rule; }
    void setRule(const NumberRule &rule);

    /// Writes `value` as the rule writes it, empty for none, with the start of the text in view.
    void setValue(std::optional<double> value);
    /// What the current text reads as.
    NumberReading reading() const { return readNumber(text(), _rule); }

    /// The tooltip while the text reads (a refused text shows its fault text instead).
    void setHint(const QString &text);
    /// The text shown for a refused number; an empty text counts as refused only when
    /// `setBlankRefused` says so.
    void setFaultText(const QString &text);
    void setBlankRefused(bool refused);
    bool isRefused() const { return _refused; }
    /// Marks the field by the current text (after a change the user did not type).
    void check();

Q_SIGNALS:
    /// An edit by the user that reads: the value and its exact digits. An edit that is refused
    /// after one that read gives back the value the field held before the user began typing,
    /// so that a half-typed "1.234,56" does not leave 1.234 behind.
    void valueEdited(double value, const QString &digits);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setRefused(bool refused);

    NumberRule _rule;
    QString _faultText;
    QString _ownToolTip;
    bool _blankRefused = false;
    bool _refused = false;
    // What the field stood for before the current typing, and whether an edit since changed it.
    NumberReading _held;
    bool _moved = false;
};

/// Stops an action (a save) while a shown number field under `root` is refused: the first such
/// field in reading order takes the focus and shows its fault text beside it, so that the value
/// held before the typing is never saved as if it were the one typed. True when one was found.
bool stopAtRefusedField(QWidget *root);

} // namespace palvero
