#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace palvero {

class AppShellViewModel;
class EngineContext;
class ShellBody;

/// The frame of a signed-in user's main pages: the top bar with the product mark, the company
/// selector and its default star, the profile cluster, the module buttons and the share menu,
/// and the page body below it. Each shell has its own scope and view model.
class AppShell final : public QWidget {
    Q_OBJECT
public:
    /// Asked before a back request leaves the page; only accounting pages set it.
    using LeaveCheck = std::function<QCoro::Task<bool>()>;

    AppShell(EngineContext &context, QWidget *child, std::optional<mervane_shared::User> user,
             QList<mervane_shared::Company> companies, std::optional<mervane_shared::Company> selectedCompany,
             bool isHome, std::optional<QString> moduleId, LeaveCheck leaveCheck = {}, QWidget *parent = nullptr);
    ~AppShell() override;

    /// A router page of its own (profile, settings, company settings, the activity page) in a
    /// shell built from the session, so that its top bar and way back stay.
    static AppShell *aroundRouterPage(EngineContext &context, QWidget *body,
                                      std::optional<QString> moduleId = std::nullopt);

    AppShellViewModel &viewModel() const;
    const std::optional<QString> &moduleId() const;
    bool isHome() const;
    QWidget *child() const;

    /// What a module button does: opens the module in a new shell page.
    void openModule(const QString &moduleId);
    /// The leave sequence: the leave check, then a single fresh home page.
    QCoro::Task<> requestBack();
    /// The product mark's and the back arrow's way home.
    void goHome();
    /// The URL the share menu copies or sends.
    QUrl shareUrl() const;
    QUrl effectiveShareUri() const;
    void copyShareUrl();
    QCoro::Task<> shareToChat();

private:
    ShellBody *_body;
};

} // namespace palvero
