/*
 * Supplies the fixed asset and depreciation schedule screens, fed with canned JSON in place of a
 * live backend. Every entry pairs a name with a build function from page(), and some add a
 * follow-up that opens a dialog or picker. page() signs the context in with the replies before it
 * creates the page, so the page's list request meets a prepared answer. The follow-ups look for
 * widgets inside the window, so the build function has to run on it first.
 */
#include "tools/screenshot/asset_screens.h"

#include "global/engine_context.h"
#include "tools/screenshot/screen_reply_server.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/assets/asset_pages.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace asset_shots {

using OJson = nlohmann::ordered_json;

const QByteArray kAssetsPath = "/api/accounting/fixed-assets/list";
const QByteArray kSchedulePath = "/api/accounting/depreciation-schedules/list";

// The records differ in what they fill in: a1 has both accounts, a2 the expense account alone, a3
// neither, and a4 is inactive and disposed.
QByteArray assets()
{
    const OJson list = OJson::array(
        {{{"id", "a1"}, {"asset_no", "AV-001"}, {"name", "Transporter Kastenwagen"},
          {"acquisition_date", "2025-01-05T00:00:00.000"}, {"acquisition_cost", 38500}, {"salvage_value", 6500},
          {"useful_life_months", 72}, {"expense_account_no", "4830"}, {"accumulated_depreciation_account_no", "0350"}},
         {{"id", "a2"}, {"asset_no", "AV-002"}, {"name", "CNC-Fräsmaschine"},
          {"acquisition_date", "2023-09-05T00:00:00.000"}, {"acquisition_cost", 96000}, {"salvage_value", 6000},
          {"useful_life_months", 120}, {"expense_account_no", "4830"}},
         {{"id", "a3"}, {"asset_no", "AV-003"}, {"name", "Büro-IT (Rechner und Bildschirme)"},
          {"acquisition_date", "2025-07-05T00:00:00.000"}, {"acquisition_cost", 4200}, {"salvage_value", 0},
          {"useful_life_months", 36}},
         {{"id", "a4"}, {"asset_no", "AV-004"}, {"name", "Büro-IT (Altgeräte)"},
          {"acquisition_date", "2022-11-05T00:00:00.000"}, {"acquisition_cost", 3000}, {"salvage_value", 0},
          {"useful_life_months", 36}, {"active", false}, {"disposed_at", "2026-01-15T00:00:00.000"}}});
    return QByteArray::fromStdString(OJson{{"fixed_assets", list}}.dump());
}

// The amounts follow from assets() as (cost - salvage) / months: (38500 - 6500) / 72 = 444.44,
// (96000 - 6000) / 120 = 750 and 4200 / 36 = 116.67. AV-004 has no row, as its 36 months from
// November 2022 end before March 2026. Change both functions together.
QByteArray scheduleRows()
{
    const OJson rows = OJson::array(
        {{{"asset_no", "AV-001"}, {"asset_name", "Transporter Kastenwagen"}, {"period_start", "2026-03-01"},
          {"period_end", "2026-03-31"}, {"amount", 444.44}, {"expense_account_no", "4830"},
          {"accumulated_depreciation_account_no", "0350"}},
         {{"asset_no", "AV-002"}, {"asset_name", "CNC-Fräsmaschine"}, {"period_start", "2026-03-01"},
          {"period_end", "2026-03-31"}, {"amount", 750}, {"expense_account_no", "4830"}},
         {{"asset_no", "AV-003"}, {"asset_name", "Büro-IT (Rechner und Bildschirme)"}, {"period_start", "2026-03-01"},
          {"period_end", "2026-03-31"}, {"amount", 116.67}}});
    return QByteArray::fromStdString(OJson{{"rows", rows}}.dump());
}

QByteArray emptyList(const char *key)
{
    return QByteArray::fromStdString(OJson{{key, OJson::array()}}.dump());
}

// Path and body are captured by value because the returned function runs after page() has
// returned. An empty body function selects the reply "FAIL", which is not JSON, for the
// failed-list screens.
template <typename Page>
std::function<void(EngineContext &, QWidget &)> page(QByteArray path, std::function<QByteArray()> body)
{
    return [path, body](EngineContext &context, QWidget &window) {
        signInWithReplies(context, {{path, body ? body() : QByteArrayLiteral("FAIL")}}, window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout reparents the page to the window, which then owns it and lets findChild()
        // reach it.
        layout->addWidget(new Page(context, true));
    };
}

/// Opens the asset dialog once the list is in (on its first asset, or a new one).
void openAssetDialog(EngineContext &context, QWidget &window, bool edit)
{
    auto *content = window.findChild<DesktopFixedAssetsContent *>();
    if (!content)
        return;
    auto *poll = new QTimer(&window);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, content, [&context, content, poll, edit] {
        // Waits for a record even when a new asset is wanted, so the dialog stands over a filled
        // list; the reply must hold at least one.
        if (content->state().busy() || content->state().records().isEmpty())
            return;
        // Stopped before the dialog opens, or the next tick 20 ms later would open another.
        poll->stop();
        const std::optional<int> row = edit ? std::optional<int>(0) : std::nullopt;
        fireAndForget(content->createOrEdit(row), context.log(), QStringLiteral("Screenshot asset dialog"));
    });
    poll->start();
}

} // namespace asset_shots

QList<Screen> assetScreens()
{
    using namespace asset_shots;
    // Wraps a key as a body function for page() to call later. Just the pointer is kept, so pass
    // string literals.
    const auto onlyRows = [](const char *key) { return [key] { return emptyList(key); }; };
    return {
        {QStringLiteral("fixed-assets"), page<DesktopFixedAssetsContent>(kAssetsPath, &assets), {}},
        {QStringLiteral("fixed-assets-empty"), page<DesktopFixedAssetsContent>(kAssetsPath, onlyRows("fixed_assets")),
         {}},
        {QStringLiteral("fixed-assets-error"), page<DesktopFixedAssetsContent>(kAssetsPath, {}), {}},
        {QStringLiteral("fixed-asset-dialog"), page<DesktopFixedAssetsContent>(kAssetsPath, &assets),
         [](EngineContext &context, QWidget &window) { openAssetDialog(context, window, true); }},
        {QStringLiteral("fixed-asset-dialog-new"), page<DesktopFixedAssetsContent>(kAssetsPath, &assets),
         [](EngineContext &context, QWidget &window) { openAssetDialog(context, window, false); }},
        {QStringLiteral("depreciation-schedules"),
         page<DesktopDepreciationSchedulesContent>(kSchedulePath, &scheduleRows), {}},
        {QStringLiteral("depreciation-schedules-empty"),
         page<DesktopDepreciationSchedulesContent>(kSchedulePath, onlyRows("rows")), {}},
        {QStringLiteral("depreciation-schedules-error"), page<DesktopDepreciationSchedulesContent>(kSchedulePath, {}),
         {}},
        {QStringLiteral("depreciation-month-picker"),
         page<DesktopDepreciationSchedulesContent>(kSchedulePath, &scheduleRows),
         [](EngineContext &, QWidget &window) {
             // With the window as context object, the delayed click is dropped if the window is
             // destroyed first.
             QTimer::singleShot(200, &window, [&window] {
                 if (auto *pick = window.findChild<QPushButton *>(QStringLiteral("depreciationSchedulesPickButton")))
                     pick->click();
             });
         }},
    };
}

} // namespace palvero::screenshot
