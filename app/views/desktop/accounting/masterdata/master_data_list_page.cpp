/*
 * Runs a list page from a bundle of traits. The constructor asks the traits for parameters and
 * columns in the page's language, hands them to a state, a table model and a layout, and ties the
 * layout's signals to coroutines. Those coroutines look up the record by row in the state and give
 * it back to the state together with the dialog or the delete question. Loading begins either at
 * the end of the constructor or on the first show, and `_started` keeps it to one start.
 */
#include "views/desktop/accounting/masterdata/master_data_list_page.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// Both callbacks capture `page` by value, so the list can be kept after this call. Only products
// is bilingual: units yields `false`, and the constructor then builds an English-only language.
MasterDataList masterDataList(MasterDataPage page)
{
    return {[page](RecordLanguage language) { return masterDataParams(page, std::move(language)); },
            [page](const RecordLanguage &language) { return masterDataColumns(page, language); },
            page == MasterDataPage::products};
}

MasterDataList compactEnglishList(LedgerListEndpoints endpoints, QList<LedgerColumn> columns)
{
    // `endpoints` is copied on each call, not moved out, so the function can be called again. The
    // columns ignore the language, and `bilingual` keeps its default of false.
    return {[endpoints = std::move(endpoints)](RecordLanguage language) {
                LedgerListParams params;
                params.endpoints = endpoints;
                params.language = std::move(language);
                return params;
            },
            [columns = std::move(columns)](const RecordLanguage &) { return columns; }};
}

MasterDataListPage::MasterDataListPage(EngineContext &context, const QString &className, bool embedded,
                                       MasterDataPageTraits traits, DialogOpener dialog, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _traits(std::move(traits)),
      _dialog(std::move(dialog)),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(className);
    const bool bilingual = _traits.list.bilingual;
    // The language holds a getter instead of a fixed localisation. The page reads `_traits` from
    // here on because the parameter has been moved from.
    RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, !bilingual);
    const LedgerListParams params = _traits.list.params(language);
    _state = new LedgerListState(context.session(), context.api(), context.log(), params, this);
    _model = new LedgerTableModel(_traits.list.columns(language), this);
    _model->bind(*_state);
    _layout = new LedgerListLayout(_traits.name, params, _traits.texts, this);
    _layout->setModel(_model);
    // Model and layout are bound to the state before `start()` below, so they are in place for the
    // first load.
    bindLedgerList(*_layout, *_state, context.log());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_layout);

    SessionLog &log = context.log();
    connect(_layout, &LedgerListLayout::newRequested, this,
            [this, &log] { fireAndForget(createOrUpdate(std::nullopt), log, _traits.newWhat); });
    connect(_layout, &LedgerListLayout::editRequested, this,
            [this, &log](int row) { fireAndForget(createOrUpdate(row), log, _traits.editWhat); });
    connect(_layout, &LedgerListLayout::deleteRequested, this,
            [this, &log](int row) { fireAndForget(remove(row), log, _traits.deleteWhat); });
    if (bilingual)
        connect(&context.localizationScope(), &ChangeNotifier::changed, this, &MasterDataListPage::applyTexts);
    // Setting `_started` here stops `showEvent` from starting the state a second time.
    if (!_traits.loadAfterFirstFrame) {
        _started = true;
        _state->start();
    }
}

// Defined here, where the type held by the `unique_ptr` is complete, as its deletion requires.
MasterDataListPage::~MasterDataListPage() = default;

void MasterDataListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Set before the timer fires, so hiding and showing the page again in between queues no second
    // start.
    _started = true;
    // After the first frame is painted, not within the page's creation.
    QTimer::singleShot(0, _state, [state = _state] { state->start(); });
}

void MasterDataListPage::applyTexts()
{
    _layout->applyTexts();
    _model->retranslate();
}

// A dialog set through `setRecordDialog` takes precedence; it gets the record but neither anchor
// nor `ui`.
QCoro::Task<std::optional<Json>> MasterDataListPage::openDialog(std::optional<Json> existing)
{
    if (_testDialog) {
        auto opening = _testDialog(std::move(existing));
        co_return co_await std::move(opening);
    }
    auto opening = _dialog(this, *_ui, std::move(existing));
    co_return co_await std::move(opening);
}

QCoro::Task<> MasterDataListPage::createOrUpdate(std::optional<int> row)
{
    std::optional<Json> existing;
    if (row) {
        // With three records, rows 0 to 2 pass; -1 or 3 ends the coroutine before a dialog opens.
        if (*row < 0 || *row >= _state->records().size())
            co_return;
        existing = _state->records().at(*row);
    }
    // Kept in the coroutine frame, so it lives until the awaited change is done. It looks up the
    // dialog when called, not when the page is built.
    const LedgerListState::RecordDialog dialog = [this](std::optional<Json> record) {
        return openDialog(std::move(record));
    };
    auto change = _state->createOrUpdate(std::move(existing), dialog);
    co_await std::move(change);
}

QCoro::Task<> MasterDataListPage::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    // A copy, so the question and the request concern the same record even if the list changes
    // while the question is open.
    const Json record = _state->records().at(row);
    const QString title = _traits.deleteTitle();
    const QString question = _traits.deleteQuestion(record);
    auto change = _state->remove(record, *_ui, title, question);
    co_await std::move(change);
}

} // namespace palvero
