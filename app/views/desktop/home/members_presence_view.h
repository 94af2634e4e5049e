#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtWidgets/QTreeView>

namespace palvero {

class EventDispatcher;
class MembersPresenceModel;

/// The members tile's scrolling list of expandable presence sections. A click on a section
/// opens or closes it; a click on a member with an id asks the messenger for the direct
/// conversation. Which sections are open lasts as long as the view and survives every update
/// of the model.
class MembersPresenceView final : public QTreeView {
    Q_OBJECT
public:
    MembersPresenceView(MembersPresenceModel &model, EventDispatcher &events,
                        QWidget *parent = nullptr);

    MembersPresenceModel &membersModel() const { return _model; }

private:
    void applyExpansion(int sectionRow);
    void remember(const QModelIndex &section, bool expanded);
    void activate(const QModelIndex &index);

    MembersPresenceModel &_model;
    EventDispatcher &_events;
    QMap<QString, bool> _expanded{{QStringLiteral("online"), true},
                                  {QStringLiteral("away"), true},
                                  {QStringLiteral("dnd"), true},
                                  {QStringLiteral("unknown"), true},
                                  {QStringLiteral("offline"), false}};
};

} // namespace palvero
