/*
 * Declares one thin ReportPage subclass per report kind through a macro that is undefined again at
 * the end.
 */
#pragma once

// The eight financial report pages: one report page each, told apart by its parameters.

#include "views/desktop/accounting/reports/report_page.h"

namespace palvero {

// Name serves twice: as the class name and, through #Name, as the text that ReportPage sets as
// object name, so renaming a class also changes the name by which its widget is found. The classes
// carry no Q_OBJECT, so their meta-object is that of ReportPage and the object name is what tells
// them apart at run time.
#define PALVERO_REPORT_PAGE(Name, Kind)                                                                        \
    class Name final : public ReportPage {                                                                     \
    public:                                                                                                    \
        Name(EngineContext &context, bool embedded, QWidget *parent = nullptr)                                 \
            : ReportPage(context, embedded, reportParams(ReportKind::Kind), QStringLiteral(#Name), parent)     \
        {                                                                                                      \
        }                                                                                                      \
    };

// The second argument must be an enumerator of ReportKind; reportParams turns it into the page's
// parameters.
PALVERO_REPORT_PAGE(DesktopTrialBalanceContent, trialBalance)
PALVERO_REPORT_PAGE(DesktopGeneralLedgerContent, generalLedger)
PALVERO_REPORT_PAGE(DesktopProfitLossContent, profitLoss)
PALVERO_REPORT_PAGE(DesktopBalanceSheetContent, balanceSheet)
PALVERO_REPORT_PAGE(DesktopCashFlowContent, cashFlow)
PALVERO_REPORT_PAGE(DesktopAgedReceivablesContent, agedReceivables)
PALVERO_REPORT_PAGE(DesktopEcSalesListContent, ecSalesList)
PALVERO_REPORT_PAGE(DesktopIntrastatContent, intrastat)

#undef PALVERO_REPORT_PAGE

} // namespace palvero
