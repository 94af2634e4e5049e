#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

/// Paints the members list: a section as its arrow and bold title; a member as the person icon
/// with the presence dot, the name above the e-mail, and the role pill at the trailing edge.
class MembersPresenceDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kLeadingWidth = 36;
    static constexpr int kDotSize = 10;

    /// The dot's colour of a presence group ("online" ...); `outline` for offline and unknown.
    static QColor dotColor(const QString &group, const QColor &outline);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintSection(QPainter *painter, const QStyleOptionViewItem &option,
                      const QModelIndex &index) const;
    void paintMember(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;
};

} // namespace palvero
