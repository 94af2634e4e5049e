#pragma once

#include <QtWidgets/QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace palvero {

/// A titled group whose body folds away: a header row (bold title, chevron) that toggles it and
/// a body below. Drawn as a card; the body holds whatever the owner adds to `bodyLayout()`.
class CollapsibleSection final : public QFrame {
    Q_OBJECT
public:
    explicit CollapsibleSection(const QString &title, QWidget *parent = nullptr, bool expanded = true);

    void setTitle(const QString &title);
    QString title() const;
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);

    QWidget *body() const { return _body; }
    QVBoxLayout *bodyLayout() const { return _bodyLayout; }
    QToolButton *header() const { return _header; }
    /// Puts `widget` at the right end of the header row, after the ones added before.
    void addHeaderWidget(QWidget *widget);
    /// Puts `widget` in front of the title.
    void addLeadingHeaderWidget(QWidget *widget);
    /// A line under the title, shown while not empty (also while folded).
    QLabel *subtitle();

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyChevron();

    QString _title;
    QToolButton *_header;
    QHBoxLayout *_headerRow = nullptr;
    QLabel *_subtitle = nullptr;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    bool _expanded;
};

} // namespace palvero
