#pragma once

#include "mervane_shared/models/company.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace palvero {

class AppShellViewModel;
class EngineContext;

/// Creates one shell's view model over the engine's session, seeds the session with the
/// companies the shell was built with, and hosts the shell's body. Screens below it reach the
/// view model with `of`.
class AppShellScope final : public QWidget {
    Q_OBJECT
public:
    AppShellScope(EngineContext &context, const QList<mervane_shared::Company> &companies,
                  const std::optional<mervane_shared::Company> &selectedCompany, QWidget *parent = nullptr);
    ~AppShellScope() override;

    AppShellViewModel &viewModel() const { return *_viewModel; }
    /// Places the body inside the scope.
    void setBody(QWidget *body);

    /// The view model of the nearest shell around the widget; null outside every shell.
    static AppShellViewModel *of(const QWidget *widget);

private:
    AppShellViewModel *_viewModel;
    QPointer<QWidget> _body;
};

} // namespace palvero
