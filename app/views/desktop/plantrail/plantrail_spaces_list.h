#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtWidgets/QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class KeyboardRows;
class PlantrailViewModel;
namespace plantrail_ui {
class LoadingOverlay;
}

/// All spaces of the company in one card: searched as one types, sorted by name, each opened,
/// edited or deleted from its row. The host calls `sync()`; the search text lives as long as
/// the list.
class PlantrailSpacesList final : public QFrame {
    Q_OBJECT
public:
    PlantrailSpacesList(EngineContext &context, PlantrailViewModel &viewModel,
                        std::function<void(QString spaceId)> onOpenSpace, bool canCreate,
                        std::function<void()> onCreateSpace, QWidget *parent = nullptr);

    void setCanCreate(bool canCreate);
    void sync();
    /// The spaces shown, in order.
    const PlantrailMaps &shownSpaces() const { return _shown; }

private:
    void rebuildRows();
    void rowAction(const PlantrailMap &space, const QString &action);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    std::function<void(QString)> _onOpenSpace;
    std::function<void()> _onCreateSpace;
    QToolButton *_create;
    QLineEdit *_search;
    QLabel *_error;
    QLabel *_empty;
    QWidget *_rowsHost;
    QVBoxLayout *_rows;
    KeyboardRows *_keyboardRows;
    plantrail_ui::LoadingOverlay *_veil;
    PlantrailMaps _shown;
    std::optional<std::pair<PlantrailMaps, QString>> _builtFrom;
};

} // namespace palvero
