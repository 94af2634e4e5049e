#pragma once

class QWidget;

namespace palvero {
class EngineContext;
}

namespace palvero::screenshot {

/// The home page of a signed-in member of two companies with all five tiles enabled.
void buildShellScreen(EngineContext &context, QWidget &window);
/// The same member in six companies, for the company drop-down.
void buildShellManyCompaniesScreen(EngineContext &context, QWidget &window);
/// A member without any company.
void buildShellWithoutCompanyScreen(EngineContext &context, QWidget &window);
/// Opens the home dashboard's customise dialog.
void openDashboardCustomizeDialog(EngineContext &context, QWidget &window);
/// Opens the company drop-down of the shown shell.
void openCompanyMenu(EngineContext &context, QWidget &window);

} // namespace palvero::screenshot
