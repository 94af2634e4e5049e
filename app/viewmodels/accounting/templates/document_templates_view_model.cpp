// The template page's state: loading, the form and its mapping to a template, and the leave
// question. Saving and changing templates, and their logos, are in the files beside this one.

#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "viewmodels/accounting/templates/document_templates_view_model_parts.h"

#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::DocumentTemplate;
using Field = DocumentTemplatesViewModel::Field;
using document_templates::textBlank;

namespace {

constexpr double kTemplateMinWatermarkScale = 0.6;
constexpr double kTemplateMaxWatermarkScale = 1.4;

// Narrower than the PDF builder on purpose: a stored "yes" prints, but loads as off, and a save
// from the form then writes the switch as it is shown.
bool templateStyleFlag(const Json &style, const char *key)
{
    // The key must be tested first: operator[] on a const JSON object may not be used with a key
    // that is not there.
    if (!style.is_object() || !style.contains(key))
        return false;
    const Json &value = style[key];
    if (value.is_boolean())
        return value.get<bool>();
    // Text counts only when it is "true" in any letter case, without blanks around it. Numbers
    // such as 1, null and other types read as off.
    return value.is_string() && QString::fromStdString(value.get<std::string>()).compare(u"true", Qt::CaseInsensitive) == 0;
}

// Takes a JSON number or a text holding one; a missing key, another type or unreadable text leaves
// 1.0.
double templateStyleScale(const Json &style)
{
    double scale = 1.0;
    if (style.is_object() && style.contains("watermark_scale")) {
        const Json &value = style["watermark_scale"];
        if (value.is_number()) {
            scale = value.get<double>();
        } else if (value.is_string()) {
            bool ok = false;
            const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
            if (ok)
                scale = parsed;
        }
    }
    if (!std::isfinite(scale))
        scale = 1.0;
    return std::clamp(scale, kTemplateMinWatermarkScale, kTemplateMaxWatermarkScale);
}

QString templateStyleText(const Json &style, const char *key)
{
    if (!style.is_object() || !style.contains(key) || style[key].is_null())
        return QString();
    const Json &value = style[key];
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // A value that is not text is shown as its JSON form, so a stored number 123 appears as "123"
    // in the field instead of vanishing.
    return QString::fromStdString(value.dump());
}

// A blank text clears a stored one (the server keeps a value it is not sent) and is left out
// where there is nothing to clear.
std::optional<QString> templateSavedText(const QString &text, const std::optional<QString> &base)
{
    // Three results, which must stay distinct: "  Hi " gives "Hi"; a blank over a stored "Old"
    // gives an empty text that is present; a blank over nothing gives no value at all.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (!textBlank(base))
        return QString();
    return std::nullopt;
}

std::optional<QString> templateTrimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

DocumentTemplatesViewModel::DocumentTemplatesViewModel(SessionState &session, Api &api, const Clock &clock,
                                                       SessionLog &log, std::chrono::milliseconds previewDebounce,
                                                       QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _clock(clock),
      _log(log),
      _debounce(previewDebounce),
      _previewDebounce(clock.createTimer())
{
    // From here on a session change can reach the view model, but the first load waits for
    // start().
    connect(&_session, &SessionState::changed, this, &DocumentTemplatesViewModel::onSessionChanged);
}

DocumentTemplatesViewModel::~DocumentTemplatesViewModel()
{
    // Takes the callbacks out of the controller, so it no longer asks a view model that is going
    // away.
    bindController(nullptr);
    _previewDebounce->cancel();
}

// Hands the controller two callbacks: whether there are unsaved edits, and whether the page may be
// left. The previous controller is cleared first, so at most one answers for this form; null only
// unbinds.
void DocumentTemplatesViewModel::bindController(DocumentTemplatesController *controller)
{
    if (_controller)
        _controller->clear();
    _controller = controller;
    if (!_controller)
        return;
    // The callbacks may be called after this object is gone, so they hold a guarded pointer. A
    // vanished form counts as unedited and lets the user leave.
    QPointer<DocumentTemplatesViewModel> self(this);
    _controller->bind([self] { return self && self->_dirty; },
                      [self]() -> QCoro::Task<bool> {
                          if (!self)
                              co_return true;
                          auto asking = self->confirmExitIfDirty();
                          co_return co_await asking;
                      });
}

void DocumentTemplatesViewModel::start()
{
    // Remembered before loading, so a later session change with the same company only notifies and
    // does not load again.
    _loadedCompanyId = companyId();
    fireAndForget(reload(), _log, QStringLiteral("Document templates reload"));
}

// A blank id counts as no company. Trimming is only for the test: the id is returned as stored.
std::optional<QString> DocumentTemplatesViewModel::companyId() const
{
    const std::optional<mervane_shared::Company> selected = _session.selectedCompany();
    if (!selected || !selected->companyId || selected->companyId->trimmed().isEmpty())
        return std::nullopt;
    return selected->companyId;
}

std::optional<mervane_shared::Company> DocumentTemplatesViewModel::company() const
{
    return _session.selectedCompany();
}

// Asked after a wait, to see whether the answer still belongs to the selected company. With no
// company selected this is false for every id.
bool DocumentTemplatesViewModel::stillFor(const QString &id) const
{
    return companyId() == id;
}

void DocumentTemplatesViewModel::onSessionChanged()
{
    const std::optional<QString> current = companyId();
    // The session also signals changes that leave the company as it was; those must not throw away
    // the form's edits.
    if (current == _loadedCompanyId) {
        notifyListeners();
        return;
    }
    // Another company: its templates replace the old ones, and nothing of the old one is kept
    // that a save could pair with the new company's id.
    _loadedCompanyId = current;
    // Makes a running reload stale before the state is emptied, so its late answer cannot put the
    // old company's templates back.
    _loads.invalidate();
    _templates.clear();
    _selected.reset();
    // Cleared here because a stale reload returns without touching the flag; it would otherwise
    // stay set when the new selection has no company to load.
    _busy = false;
    _logoBusy = false;
    _companyLogoCache.clear();
    _companyLogoFetches.clear();
    // Empties the form, cancels a pending preview refresh and clears the dirty flag. Unsaved edits
    // of the old company are dropped without a question.
    loadFieldsFromTemplate(DocumentTemplate{});
    _selected.reset();
    notifyListeners();
    fireAndForget(reload(), _log, QStringLiteral("Document templates reload"));
}

bool DocumentTemplatesViewModel::selectedIsNew() const
{
    // False when nothing is selected; a new template is a selection without an id, not the lack of
    // one.
    return _selected && idOf(*_selected).isEmpty();
}

QString DocumentTemplatesViewModel::idOf(const DocumentTemplate &entry)
{
    return entry.id.value_or(QString()).trimmed();
}

// The pointer goes into _templates and is valid only until that list changes, so callers copy the
// entry at once. The id passed in should come from idOf, since stored ids are compared trimmed.
const DocumentTemplate *DocumentTemplatesViewModel::findById(const QString &id) const
{
    for (const DocumentTemplate &entry : _templates) {
        if (idOf(entry) == id)
            return &entry;
    }
    return nullptr;
}

void DocumentTemplatesViewModel::raisePreviewRevision()
{
    ++_previewRevision;
    Q_EMIT previewRevisionChanged(_previewRevision);
}

void DocumentTemplatesViewModel::setError(std::optional<QString> error)
{
    _error = std::move(error);
}

// Logs the failure and stores its text for the page, but does not notify; the caller has to do
// that afterwards.
void DocumentTemplatesViewModel::failWith(std::exception_ptr failure)
{
    const QString text = accountingFailureText(failure);
    _log.warn(QStringLiteral("Document templates: ") + text);
    _error = text;
}

void DocumentTemplatesViewModel::setField(Field which, const QString &text)
{
    QString &value = _fields[std::size_t(which)];
    // Setting the text a field already holds must not mark the form as edited.
    if (value == text)
        return;
    value = text;
    markDirtyAndRefreshPreview();
}

void DocumentTemplatesViewModel::chooseField(Field which, const QString &chosen)
{
    // Unlike setField, this marks the form as edited even when the same value is chosen again, and
    // tells listeners at once instead of with the delayed preview refresh.
    _fields[std::size_t(which)] = chosen.trimmed();
    markDirtyAndRefreshPreview();
    notifyListeners();
}

void DocumentTemplatesViewModel::setMinimalTableBorders(bool on)
{
    _minimalTableBorders = on;
    markDirtyAndRefreshPreview();
    notifyListeners();
}

void DocumentTemplatesViewModel::setWatermarkEnabled(bool on)
{
    _watermarkEnabled = on;
    markDirtyAndRefreshPreview();
    notifyListeners();
}

void DocumentTemplatesViewModel::setWatermarkScale(double scale)
{
    // Limited here too, so the draft cannot carry a scale that loading would change.
    _watermarkScale = std::clamp(scale, kTemplateMinWatermarkScale, kTemplateMaxWatermarkScale);
    markDirtyAndRefreshPreview();
    notifyListeners();
}

void DocumentTemplatesViewModel::markDirtyAndRefreshPreview()
{
    // Set at once, not with the delayed refresh: the leave question must see an edit made a moment
    // ago.
    _dirty = true;
    QPointer<DocumentTemplatesViewModel> self(this);
    // Only the preview waits for the pause. The callback may fire after this object is gone, hence
    // the guarded pointer.
    _previewDebounce->start(_debounce, [self] {
        if (!self)
            return;
        self->raisePreviewRevision();
        self->notifyListeners();
    });
}

// Only the list follows the switch. A selected template that drops out of it stays in the form, as
// reload does not deselect it.
QCoro::Task<> DocumentTemplatesViewModel::setShowInactive(bool on)
{
    _showInactive = on;
    notifyListeners();
    auto reloading = reload();
    co_await reloading;
}

// Fetches the company's templates, keeps or chooses the selection, then loads its logo. After each
// wait it checks that the object still exists and that no newer load has started, since either can
// happen meanwhile.
QCoro::Task<> DocumentTemplatesViewModel::reload()
{
    const std::optional<QString> company = companyId();
    if (!company) {
        _templates.clear();
        _error = QStringLiteral("No company selected");
        notifyListeners();
        co_return;
    }
    Mounted mounted(this);
    // Each load takes a new number, which makes earlier ones stale; the last one started wins,
    // whichever answer comes first.
    const int generation = _loads.begin();
    _busy = true;
    _error.reset();
    notifyListeners();
    try {
        auto request = _api.list(*company, _showInactive);
        const ApiReply reply = co_await expectStatus(std::move(request));
        // Leaves _busy alone on purpose: a newer load has set it for itself, or the change of
        // company has already reset it.
        if (!mounted || !_loads.isCurrent(generation) || !stillFor(*company))
            co_return;
        const Json body = replyJson(reply);
        QList<DocumentTemplate> loaded;
        // A body without the array gives an empty list and no error; entries that are no objects
        // or cannot be read are skipped one by one.
        if (body.is_object() && body.contains("document_templates") && body["document_templates"].is_array()) {
            for (const Json &item : body["document_templates"]) {
                if (!item.is_object())
                    continue;
                if (std::optional<DocumentTemplate> entry = DocumentTemplate::fromJson(item))
                    loaded.append(std::move(*entry));
            }
        }
        _templates = loaded;
        // A selected template that is no longer listed stays in the form with its edits.
        if (_selected && !selectedIsNew()) {
            // Only the stored record is refreshed, not the form's fields, so edits in progress
            // survive. The next draft is then built on the fresh record. A new template without an
            // id passes both branches untouched.
            if (const DocumentTemplate *same = findById(idOf(*_selected)))
                _selected = *same;
        } else if (!_selected) {
            // With nothing selected the first default template is opened, else the first in the
            // list. An empty list leaves the form as it is.
            const auto byDefault = std::find_if(_templates.cbegin(), _templates.cend(),
                                                [](const DocumentTemplate &entry) { return entry.isDefault; });
            if (byDefault != _templates.cend())
                _selected = *byDefault;
            else if (!_templates.isEmpty())
                _selected = _templates.first();
            if (_selected)
                loadFieldsFromTemplate(*_selected);
        }
        // Shows the list before the logo is fetched; _busy stays set until the logo has been dealt
        // with as well.
        notifyListeners();
        auto logo = loadLogoBytes();
        co_await logo;
    } catch (...) {
        if (!mounted)
            co_return;
        // A failure of a stale load or of another company's is dropped, so it cannot cover the
        // current state with an old error.
        if (_loads.isCurrent(generation) && stillFor(*company))
            failWith(std::current_exception());
    }
    // Only the newest load may clear _busy; an older one ending first would show the page as ready
    // too early.
    if (!mounted || !_loads.isCurrent(generation))
        co_return;
    _busy = false;
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::loadLogoBytes()
{
    const std::optional<QString> company = companyId();
    // Without a company, a saved template or a stored logo there is nothing to fetch. The old
    // picture is removed and the preview told, so it does not keep showing another template's
    // logo.
    if (!company || !_selected || idOf(*_selected).isEmpty() || textBlank(_selected->logoStorageKey)) {
        _logoBytes.reset();
        raisePreviewRevision();
        notifyListeners();
        co_return;
    }
    const QString templateId = idOf(*_selected);
    Mounted mounted(this);
    _logoBusy = true;
    notifyListeners();
    std::optional<QByteArray> bytes;
    try {
        auto request = _api.logo(*company, templateId);
        const std::optional<ApiFileReply> reply = co_await request;
        // Any other status or an empty body counts as no logo, without an error on the page.
        if (reply && reply->statusCode == 200 && !reply->body.isEmpty())
            bytes = reply->body;
    } catch (...) {
        // The logo box stays empty; the reason still goes to the log.
        if (mounted)
            _log.warn(QStringLiteral("Document template logo: ") + exceptionReason(std::current_exception()));
    }
    if (!mounted)
        co_return;
    _logoBusy = false;
    // The selection may have changed during the fetch; the picture is taken only if it belongs to
    // the template and company now shown.
    if (stillFor(*company) && _selected && idOf(*_selected) == templateId) {
        _logoBytes = bytes;
        raisePreviewRevision();
    }
    notifyListeners();
}

// Replaces the form without asking about edits; openTemplate asks beforehand. The entry is taken
// by value, so the coroutine keeps its own copy even if the list it came from is replaced during
// the wait.
QCoro::Task<> DocumentTemplatesViewModel::selectTemplate(DocumentTemplate entry)
{
    _selected = entry;
    loadFieldsFromTemplate(entry);
    notifyListeners();
    auto logo = loadLogoBytes();
    co_await logo;
}

void DocumentTemplatesViewModel::loadFieldsFromTemplate(const DocumentTemplate &entry)
{
    const Json &style = entry.styleJson;
    // Writes the fields directly: going through setField would mark the form as edited and start
    // the preview delay for each one.
    const auto put = [this](Field which, const QString &text) { _fields[std::size_t(which)] = text; };
    put(Field::name, entry.name);
    put(Field::docType, entry.docType.value_or(QString()));
    put(Field::language, entry.language.value_or(QString()));
    put(Field::title, entry.title.value_or(QString()));
    put(Field::subject, entry.subject.value_or(QString()));
    put(Field::headerText, entry.headerText.value_or(QString()));
    put(Field::footerText, entry.footerText.value_or(QString()));
    put(Field::introText, entry.introText.value_or(QString()));
    put(Field::outroText, entry.outroText.value_or(QString()));
    put(Field::primaryColor, templateStyleText(style, "primary_color"));
    put(Field::secondaryColor, templateStyleText(style, "secondary_color"));
    put(Field::accentColor, templateStyleText(style, "accent_color"));
    _minimalTableBorders = templateStyleFlag(style, "minimal_table_borders");
    _watermarkEnabled = templateStyleFlag(style, "watermark_enabled");
    _watermarkScale = templateStyleScale(style);
    // A refresh still pending from earlier edits belongs to the replaced form; the preview is
    // raised directly at the end instead.
    _previewDebounce->cancel();
    _dirty = false;
    _logoBytes.reset();
    _logoEnabled = !textBlank(entry.logoStorageKey);
    // Signalled only after all fields and flags are set, so listeners read one whole template and
    // not a mix of two.
    Q_EMIT fieldsLoaded();
    raisePreviewRevision();
}

// Builds a template from the form on top of the selected record. With keepId false the id is left
// out, while the company, logo key, creation time and flags are still taken over.
DocumentTemplate DocumentTemplatesViewModel::draftTemplateFromFields(bool keepId) const
{
    const DocumentTemplate base = _selected.value_or(DocumentTemplate{});
    const bool hasBase = _selected.has_value();
    DocumentTemplate draft;
    // Starts from the stored style, so keys the form does not know survive a save.
    Json style = hasBase && base.styleJson.is_object() ? base.styleJson : Json::object();
    const auto colour = [&](Field which, const char *key) {
        const QString text = field(which).trimmed();
        if (!text.isEmpty())
            style[key] = text.toStdString();
    };
    colour(Field::primaryColor, "primary_color");
    colour(Field::secondaryColor, "secondary_color");
    colour(Field::accentColor, "accent_color");
    // Off is stored by removing the key, not as false; templateStyleFlag reads a missing key as
    // off, so both ways agree.
    if (_minimalTableBorders)
        style["minimal_table_borders"] = true;
    else
        style.erase("minimal_table_borders");
    if (_watermarkEnabled) {
        style["watermark_enabled"] = true;
        style["watermark_scale"] = _watermarkScale;
    } else {
        // The scale goes together with the switch: once saved without a watermark, the template
        // loads with scale 1.0 again.
        style.erase("watermark_enabled");
        style.erase("watermark_scale");
    }
    draft.styleJson = style;
    if (keepId && hasBase)
        draft.id = base.id;
    if (hasBase) {
        draft.companyId = base.companyId;
        draft.logoStorageKey = base.logoStorageKey;
        draft.createdAt = base.createdAt;
        draft.isDefault = base.isDefault;
        draft.active = base.active;
    }
    const QString name = field(Field::name).trimmed();
    // A template does not leave the form without a name.
    draft.name = name.isEmpty() ? QStringLiteral("Template") : name;
    draft.docType = templateTrimmedOrNone(field(Field::docType));
    draft.language = templateTrimmedOrNone(field(Field::language));
    // These six texts are compared with the stored ones, so that emptying a field clears it;
    // without a selection the base is blank and empty fields are simply left out.
    draft.title = templateSavedText(field(Field::title), base.title);
    draft.subject = templateSavedText(field(Field::subject), base.subject);
    draft.headerText = templateSavedText(field(Field::headerText), base.headerText);
    draft.footerText = templateSavedText(field(Field::footerText), base.footerText);
    draft.introText = templateSavedText(field(Field::introText), base.introText);
    draft.outroText = templateSavedText(field(Field::outroText), base.outroText);
    return draft;
}

QCoro::Task<> DocumentTemplatesViewModel::save()
{
    std::optional<DocumentTemplate> existing;
    // A selected template without an id is new, so it is passed on as no existing record.
    if (_selected && !idOf(*_selected).isEmpty())
        existing = _selected;
    auto saving = createOrUpdate(existing);
    co_await saving;
}

void DocumentTemplatesViewModel::newTemplate()
{
    // Edits of the template in the form are dropped without a question; only another row asks.
    DocumentTemplate fresh;
    fresh.name = QStringLiteral("New template");
    _selected = fresh;
    // Also clears the dirty flag, so a new template that nobody has touched can be left without a
    // question.
    loadFieldsFromTemplate(fresh);
    _logoBytes.reset();
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::openTemplate(DocumentTemplate entry)
{
    // Ignored while a load runs, as its end could still change the selection.
    if (_busy)
        co_return;
    // Clicking the row already open keeps the edits; selecting it again would reload the stored
    // values over them.
    if (_selected && idOf(*_selected) == idOf(entry))
        co_return;
    Mounted mounted(this);
    auto asking = confirmExitIfDirty();
    const bool mayLeave = co_await asking;
    // The question can stay open for long, so the object is checked before its state is touched
    // again.
    if (!mounted || !mayLeave)
        co_return;
    auto selecting = selectTemplate(entry);
    co_await selecting;
}

// True means the form may be left: nothing was edited, the edits were discarded, or they were
// saved.
QCoro::Task<bool> DocumentTemplatesViewModel::confirmExitIfDirty()
{
    if (!_dirty)
        co_return true;
    // While busy, or with no dialogs to ask through, the edits are kept by refusing to leave.
    if (_busy || !_ui)
        co_return false;
    Mounted mounted(this);
    QString message;
    if (_selected) {
        const QString name = _selected->name.isEmpty() ? QStringLiteral("—") : _selected->name;
        message = QStringLiteral("Save changes to \"%1\" before leaving?").arg(name);
    } else {
        message = QStringLiteral("You have unsaved changes. Save before leaving?");
    }
    // The answer is an index into this list and is compared with UnsavedExitDecision, so the order
    // here must match that enum's values.
    const QStringList choices{QStringLiteral("Cancel"), QStringLiteral("Discard"), QStringLiteral("Save")};
    auto asking = _ui->chooseWithMainIcon(QStringLiteral("Unsaved changes"), message, choices, AccountingUi::ChoiceIcon::save);
    const std::optional<int> answer = co_await asking;
    if (!mounted)
        co_return false;
    if (answer == int(UnsavedExitDecision::discard))
        co_return true;
    // Cancel and a dialog closed without an answer both mean staying.
    if (answer != int(UnsavedExitDecision::save))
        co_return false;
    auto saving = save();
    co_await saving;
    if (!mounted)
        co_return false;
    // save() returns no result, so the dirty flag tells: if it is still set, the edits are not
    // stored and the user stays on the form.
    co_return !_dirty;
}

} // namespace palvero
