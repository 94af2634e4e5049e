#pragma once

#include <QtWidgets/QWidget>

class QToolButton;
class QVBoxLayout;

namespace palvero {

/// A titled section whose body folds away: a full-width header with the title and an arrow,
/// and the body below it while expanded. A click on the header toggles it.
class CollapsibleSection final : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(const QString &title, bool expanded = true, QWidget *parent = nullptr);

    /// Where the body's widgets go.
    QVBoxLayout *bodyLayout() const { return _bodyLayout; }
    QWidget *body() const { return _body; }
    QToolButton *header() const { return _header; }

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void setTitle(const QString &title);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void syncArrow();

    QToolButton *_header;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    bool _expanded;
};

} // namespace palvero
