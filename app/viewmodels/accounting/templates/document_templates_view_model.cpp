#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/pdf/invoice_pdf_content.h"
#include "utils/session_log.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "toolkit/next_signal.h"


#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::DocumentTemplate;
using Field = DocumentTemplatesViewModel::Field;

namespace {

constexpr double kTemplateMinWatermarkScale = 0.6;
constexpr double kTemplateMaxWatermarkScale = 1.4;

const QString kTemplateLogoFileName = QStringLiteral("logo.png");
const QString kTemplateLogoContentType = QStringLiteral("image/png");

bool templateTextBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// Narrower than the PDF builder on purpose: a stored "yes" prints, but loads as off, and a save
// from the form then writes the switch as it is shown.
bool templateStyleFlag(const Json &style, const char *key)
{
    if (!style.is_object() || !style.contains(key))
        return false;
    const Json &value = style[key];
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_string() && QString::fromStdString(value.get<std::string>()).compare(u"true", Qt::CaseInsensitive) == 0;
}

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
    return QString::fromStdString(value.dump());
}

// A blank text clears a stored one (the server keeps a value it is not sent) and is left out
// where there is nothing to clear.
std::optional<QString> templateSavedText(const QString &text, const std::optional<QString> &base)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (!templateTextBlank(base))
        return QString();
    return std::nullopt;
}

std::optional<QString> templateTrimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

/// One shared company-logo fetch; `changed()` fires when it ends.
struct DocumentTemplatesViewModel::LogoFetch final : ChangeNotifier {
    explicit LogoFetch(QObject *parent) : ChangeNotifier(parent) {}
    bool done = false;
    QByteArray bytes;
};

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
    connect(&_session, &SessionState::changed, this, &DocumentTemplatesViewModel::onSessionChanged);
}

DocumentTemplatesViewModel::~DocumentTemplatesViewModel()
{
    bindController(nullptr);
    _previewDebounce->cancel();
}

void DocumentTemplatesViewModel::bindController(DocumentTemplatesController *controller)
{
    if (_controller)
        _controller->clear();
    _controller = controller;
    if (!_controller)
        return;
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
    _loadedCompanyId = companyId();
    fireAndForget(reload(), _log, QStringLiteral("Document templates reload"));
}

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

bool DocumentTemplatesViewModel::stillFor(const QString &id) const
{
    return companyId() == id;
}

void DocumentTemplatesViewModel::onSessionChanged()
{
    const std::optional<QString> current = companyId();
    if (current == _loadedCompanyId) {
        notifyListeners();
        return;
    }
    // Another company: its templates replace the old ones, and nothing of the old one is kept
    // that a save could pair with the new company's id.
    _loadedCompanyId = current;
    _loads.invalidate();
    _templates.clear();
    _selected.reset();
    _busy = false;
    _logoBusy = false;
    _companyLogoCache.clear();
    _companyLogoFetches.clear();
    loadFieldsFromTemplate(DocumentTemplate{});
    _selected.reset();
    notifyListeners();
    fireAndForget(reload(), _log, QStringLiteral("Document templates reload"));
}

bool DocumentTemplatesViewModel::selectedIsNew() const
{
    return _selected && idOf(*_selected).isEmpty();
}

QString DocumentTemplatesViewModel::idOf(const DocumentTemplate &entry)
{
    return entry.id.value_or(QString()).trimmed();
}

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

void DocumentTemplatesViewModel::failWith(std::exception_ptr failure)
{
    const QString text = accountingFailureText(failure);
    _log.warn(QStringLiteral("Document templates: ") + text);
    _error = text;
}

void DocumentTemplatesViewModel::setField(Field which, const QString &text)
{
    QString &value = _fields[std::size_t(which)];
    if (value == text)
        return;
    value = text;
    markDirtyAndRefreshPreview();
}

void DocumentTemplatesViewModel::chooseField(Field which, const QString &chosen)
{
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
    _watermarkScale = std::clamp(scale, kTemplateMinWatermarkScale, kTemplateMaxWatermarkScale);
    markDirtyAndRefreshPreview();
    notifyListeners();
}

void DocumentTemplatesViewModel::markDirtyAndRefreshPreview()
{
    _dirty = true;
    QPointer<DocumentTemplatesViewModel> self(this);
    _previewDebounce->start(_debounce, [self] {
        if (!self)
            return;
        self->raisePreviewRevision();
        self->notifyListeners();
    });
}

QCoro::Task<> DocumentTemplatesViewModel::setShowInactive(bool on)
{
    _showInactive = on;
    notifyListeners();
    auto reloading = reload();
    co_await reloading;
}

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
    const int generation = _loads.begin();
    _busy = true;
    _error.reset();
    notifyListeners();
    try {
        auto request = _api.list(*company, _showInactive);
        const ApiReply reply = co_await expectStatus(std::move(request));
        if (!mounted || !_loads.isCurrent(generation) || !stillFor(*company))
            co_return;
        const Json body = replyJson(reply);
        QList<DocumentTemplate> loaded;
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
            if (const DocumentTemplate *same = findById(idOf(*_selected)))
                _selected = *same;
        } else if (!_selected) {
            const auto byDefault = std::find_if(_templates.cbegin(), _templates.cend(),
                                                [](const DocumentTemplate &entry) { return entry.isDefault; });
            if (byDefault != _templates.cend())
                _selected = *byDefault;
            else if (!_templates.isEmpty())
                _selected = _templates.first();
            if (_selected)
                loadFieldsFromTemplate(*_selected);
        }
        notifyListeners();
        auto logo = loadLogoBytes();
        co_await logo;
    } catch (...) {
        if (!mounted)
            co_return;
        if (_loads.isCurrent(generation) && stillFor(*company))
            failWith(std::current_exception());
    }
    if (!mounted || !_loads.isCurrent(generation))
        co_return;
    _busy = false;
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::loadLogoBytes()
{
    const std::optional<QString> company = companyId();
    if (!company || !_selected || idOf(*_selected).isEmpty() || templateTextBlank(_selected->logoStorageKey)) {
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
    if (stillFor(*company) && _selected && idOf(*_selected) == templateId) {
        _logoBytes = bytes;
        raisePreviewRevision();
    }
    notifyListeners();
}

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
    _previewDebounce->cancel();
    _dirty = false;
    _logoBytes.reset();
    _logoEnabled = !templateTextBlank(entry.logoStorageKey);
    Q_EMIT fieldsLoaded();
    raisePreviewRevision();
}

DocumentTemplate DocumentTemplatesViewModel::draftTemplateFromFields(bool keepId) const
{
    const DocumentTemplate base = _selected.value_or(DocumentTemplate{});
    const bool hasBase = _selected.has_value();
    DocumentTemplate draft;
    Json style = hasBase && base.styleJson.is_object() ? base.styleJson : Json::object();
    const auto colour = [&](Field which, const char *key) {
        const QString text = field(which).trimmed();
        if (!text.isEmpty())
            style[key] = text.toStdString();
    };
    colour(Field::primaryColor, "primary_color");
    colour(Field::secondaryColor, "secondary_color");
    colour(Field::accentColor, "accent_color");
    if (_minimalTableBorders)
        style["minimal_table_borders"] = true;
    else
        style.erase("minimal_table_borders");
    if (_watermarkEnabled) {
        style["watermark_enabled"] = true;
        style["watermark_scale"] = _watermarkScale;
    } else {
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
    draft.name = name.isEmpty() ? QStringLiteral("Template") : name;
    draft.docType = templateTrimmedOrNone(field(Field::docType));
    draft.language = templateTrimmedOrNone(field(Field::language));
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
    if (_selected && !idOf(*_selected).isEmpty())
        existing = _selected;
    auto saving = createOrUpdate(existing);
    co_await saving;
}

QCoro::Task<> DocumentTemplatesViewModel::createOrUpdate(std::optional<DocumentTemplate> existing)
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    Mounted mounted(this);
    const DocumentTemplate draft = draftTemplateFromFields(existing.has_value());
    QByteArray setAside;
    if (!existing && _logoEnabled && _logoBytes && !_logoBytes->isEmpty())
        setAside = *_logoBytes;
    _busy = true;
    _error.reset();
    notifyListeners();
    std::optional<QString> createdId;
    std::optional<DocumentTemplate> createdRecord;
    bool created = false;
    try {
        if (existing) {
            auto request = _api.update(*company, idOf(*existing), draft.toJson());
            co_await expectStatus(std::move(request));
        } else {
            auto request = _api.create(*company, draft.toJson());
            const ApiReply reply = co_await expectStatus(std::move(request));
            const Json body = replyJson(reply);
            if (body.is_object()) {
                if (std::optional<DocumentTemplate> entry = DocumentTemplate::fromJson(body);
                    entry && !idOf(*entry).isEmpty()) {
                    createdId = idOf(*entry);
                    createdRecord = entry;
                }
            }
            created = true;
        }
        if (!mounted || !stillFor(*company))
            co_return;
        auto reloading = reload();
        co_await reloading;
        if (!mounted || !stillFor(*company))
            co_return;
        std::optional<DocumentTemplate> next;
        if (existing) {
            if (const DocumentTemplate *same = findById(idOf(*existing)))
                next = *same;
        } else if (createdId) {
            const DocumentTemplate *same = findById(*createdId);
            next = same ? *same : *createdRecord;
        } else {
            // No id in the reply: the name is all there is to go by, and it may be an older
            // template's, so no logo goes anywhere.
            setAside.clear();
            for (const DocumentTemplate &entry : std::as_const(_templates)) {
                if (entry.name == draft.name) {
                    next = entry;
                    break;
                }
            }
        }
        if (next) {
            auto selecting = selectTemplate(*next);
            co_await selecting;
            if (!mounted || !stillFor(*company))
                co_return;
        }
    } catch (...) {
        if (!mounted)
            co_return;
        if (stillFor(*company))
            failWith(std::current_exception());
        created = false;
    }
    if (!mounted)
        co_return;
    if (created && createdId && !setAside.isEmpty() && stillFor(*company) && _selected &&
        idOf(*_selected) == *createdId) {
        auto uploading = uploadSetAsideLogo(*company, *createdId, setAside);
        co_await uploading;
        if (!mounted)
            co_return;
    }
    _busy = false;
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::uploadSetAsideLogo(QString company, QString templateId, QByteArray bytes)
{
    Mounted mounted(this);
    std::optional<ApiReply> reply;
    try {
        auto request = _api.uploadLogo(company, templateId, bytes, kTemplateLogoFileName, kTemplateLogoContentType);
        reply = co_await request;
    } catch (...) {
        // The template is saved; only its logo is missing, which the user sees in the logo box.
        if (mounted)
            _log.warn(QStringLiteral("Document template logo upload: ") + exceptionReason(std::current_exception()));
        co_return;
    }
    if (!mounted || !reply || reply->statusCode != 200 || !stillFor(company))
        co_return;
    try {
        auto reloading = reloadAndReselect(company, templateId);
        co_await reloading;
    } catch (...) {
        // reload and select report their own failures; nothing else can fail here.
        if (mounted)
            _log.warn(QStringLiteral("Document template logo upload: ") + exceptionReason(std::current_exception()));
    }
}

QCoro::Task<bool> DocumentTemplatesViewModel::reloadAndReselect(QString company, QString templateId)
{
    Mounted mounted(this);
    auto reloading = reload();
    co_await reloading;
    if (!mounted || !stillFor(company))
        co_return false;
    if (const DocumentTemplate *same = findById(templateId)) {
        auto selecting = selectTemplate(*same);
        co_await selecting;
    }
    co_return true;
}

QCoro::Task<> DocumentTemplatesViewModel::sendAndReload(QString company,
                                                        std::function<QCoro::Task<std::optional<ApiReply>>()> send,
                                                        std::function<void()> afterSent)
{
    Mounted mounted(this);
    _busy = true;
    _error.reset();
    notifyListeners();
    try {
        auto request = send();
        co_await expectStatus(std::move(request));
        if (!mounted || !stillFor(company))
            co_return;
        if (afterSent)
            afterSent();
        auto reloading = reload();
        co_await reloading;
    } catch (...) {
        if (!mounted)
            co_return;
        if (stillFor(company))
            failWith(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::remove(DocumentTemplate entry)
{
    const std::optional<QString> company = companyId();
    const QString templateId = idOf(entry);
    if (!company || templateId.isEmpty() || !_ui)
        co_return;
    Mounted mounted(this);
    auto asking = _ui->confirm(QStringLiteral("Delete template?"),
                               QStringLiteral("Delete \"%1\"?").arg(entry.name), QStringLiteral("Delete"),
                               QStringLiteral("Cancel"));
    const bool yes = co_await asking;
    if (!mounted || !yes || !stillFor(*company))
        co_return;
    auto sending = sendAndReload(*company, [this, company, templateId] { return _api.remove(*company, templateId); });
    co_await sending;
}

QCoro::Task<> DocumentTemplatesViewModel::setActive(DocumentTemplate entry, bool active)
{
    const std::optional<QString> company = companyId();
    const QString templateId = idOf(entry);
    if (!company || templateId.isEmpty())
        co_return;
    auto sending = sendAndReload(
        *company, [this, company, templateId, active] { return _api.setActive(*company, templateId, active); },
        [this, templateId, active] {
            // The server took it: a template hidden from the list by this change stays in the form.
            if (_selected && idOf(*_selected) == templateId)
                _selected->active = active;
        });
    co_await sending;
}

QCoro::Task<> DocumentTemplatesViewModel::setDefault(DocumentTemplate entry)
{
    const std::optional<QString> company = companyId();
    const QString templateId = idOf(entry);
    if (!company || templateId.isEmpty())
        co_return;
    auto sending = sendAndReload(*company, [this, company, templateId] { return _api.setDefault(*company, templateId); });
    co_await sending;
}

QString DocumentTemplatesViewModel::makeDuplicateName(const QString &name) const
{
    return palvero::makeDuplicateName(name, _templates);
}

QCoro::Task<> DocumentTemplatesViewModel::duplicateSelectedTemplate()
{
    const std::optional<QString> company = companyId();
    if (!company || !_selected || idOf(*_selected).isEmpty())
        co_return;
    Mounted mounted(this);
    const DocumentTemplate draft = draftTemplateFromFields(false);
    const QString sourceId = idOf(*_selected);
    if (!templateTextBlank(_selected->logoStorageKey) && (!_logoBytes || _logoBytes->isEmpty())) {
        auto logo = loadLogoBytes();
        co_await logo;
        if (!mounted || !stillFor(*company))
            co_return;
    }
    QByteArray logoCopy;
    if (_logoBytes && !_logoBytes->isEmpty() && _selected && idOf(*_selected) == sourceId)
        logoCopy = *_logoBytes;

    DocumentTemplate copy;
    copy.name = makeDuplicateName(draft.name);
    copy.docType = draft.docType;
    copy.language = draft.language;
    copy.title = draft.title;
    copy.subject = draft.subject;
    copy.headerText = draft.headerText;
    copy.footerText = draft.footerText;
    copy.introText = draft.introText;
    copy.outroText = draft.outroText;
    copy.styleJson = draft.styleJson;
    copy.isDefault = false;
    copy.active = draft.active;

    _busy = true;
    _error.reset();
    notifyListeners();
    try {
        auto request = _api.create(*company, copy.toJson());
        const ApiReply reply = co_await expectStatus(std::move(request));
        if (!mounted || !stillFor(*company))
            co_return;
        const Json body = replyJson(reply);
        const DocumentTemplate created =
            body.is_object() ? DocumentTemplate::fromJson(body).value_or(DocumentTemplate{}) : DocumentTemplate{};
        const QString createdId = idOf(created);
        auto reloading = reload();
        co_await reloading;
        if (!mounted || !stillFor(*company))
            co_return;
        const DocumentTemplate *listed = createdId.isEmpty() ? nullptr : findById(createdId);
        auto selecting = selectTemplate(listed ? *listed : created);
        co_await selecting;
        if (!mounted || !stillFor(*company))
            co_return;
        if (!logoCopy.isEmpty() && !createdId.isEmpty()) {
            auto uploading = _api.uploadLogo(*company, createdId, logoCopy, kTemplateLogoFileName, kTemplateLogoContentType);
            const std::optional<ApiReply> uploaded = co_await uploading;
            if (!mounted || !stillFor(*company))
                co_return;
            if (uploaded && uploaded->statusCode == 200) {
                auto again = reloadAndReselect(*company, createdId);
                if (!co_await again)
                    co_return;
            }
        }
    } catch (...) {
        if (!mounted)
            co_return;
        if (stillFor(*company))
            failWith(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

std::optional<QByteArray> DocumentTemplatesViewModel::cachedCompanyLogo(const QString &templateId) const
{
    const auto found = _companyLogoCache.constFind(templateId);
    if (found == _companyLogoCache.cend())
        return std::nullopt;
    return *found;
}

bool DocumentTemplatesViewModel::companyLogoFetchDone(const QString &templateId) const
{
    const LogoFetch *fetch = _companyLogoFetches.value(templateId);
    return fetch && fetch->done;
}

QCoro::Task<QByteArray> DocumentTemplatesViewModel::getOrFetchCompanyLogoBytes(QString company, QString templateId)
{
    if (const std::optional<QByteArray> cached = cachedCompanyLogo(templateId))
        co_return *cached;
    Mounted mounted(this);
    if (LogoFetch *pending = _companyLogoFetches.value(templateId)) {
        if (pending->done)
            co_return QByteArray(pending->bytes); // a copy: an lvalue would be moved from
        QPointer<LogoFetch> guard(pending);
        co_await NextSignal(static_cast<ChangeNotifier *>(pending), &ChangeNotifier::changed);
        co_return guard ? guard->bytes : QByteArray();
    }
    auto *fetch = new LogoFetch(this);
    _companyLogoFetches.insert(templateId, fetch);
    QByteArray bytes;
    try {
        auto request = _api.logo(company, templateId);
        const std::optional<ApiFileReply> reply = co_await request;
        if (reply && reply->statusCode == 200)
            bytes = reply->body;
    } catch (...) {
        // Counts as a logo that brought nothing; the caller says so on screen.
        if (mounted)
            _log.warn(QStringLiteral("Company logo: ") + exceptionReason(std::current_exception()));
    }
    if (!mounted)
        co_return QByteArray();
    if (!bytes.isEmpty() && _companyLogoFetches.value(templateId) == fetch)
        _companyLogoCache.insert(templateId, bytes);
    fetch->done = true;
    fetch->bytes = bytes;
    Q_EMIT fetch->changed();
    Q_EMIT companyLogoFetched(templateId);
    co_return bytes;
}

std::optional<DocumentTemplate>
DocumentTemplatesViewModel::pickCompanyLogoSourceTemplate(const std::optional<QString> &excludeId) const
{
    QList<const DocumentTemplate *> candidates;
    for (const DocumentTemplate &entry : _templates) {
        const QString id = idOf(entry);
        if (id.isEmpty() || templateTextBlank(entry.logoStorageKey))
            continue;
        if (excludeId && id == excludeId->trimmed())
            continue;
        candidates.append(&entry);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    for (const DocumentTemplate *entry : candidates) {
        if (entry->isDefault)
            return *entry;
    }
    for (const DocumentTemplate *entry : candidates) {
        if (entry->active)
            return *entry;
    }
    return *candidates.first();
}

QCoro::Task<> DocumentTemplatesViewModel::setLogoEnabled(bool on)
{
    const std::optional<QString> company = companyId();
    if (!company || !_selected)
        co_return;
    Mounted mounted(this);
    const DocumentTemplate current = *_selected;
    const QString templateId = idOf(current);
    if (!on) {
        _logoEnabled = false;
        _logoBytes.reset();
        raisePreviewRevision();
        notifyListeners();
        if (templateId.isEmpty() || templateTextBlank(current.logoStorageKey))
            co_return;
        _busy = true;
        _error.reset();
        notifyListeners();
        try {
            auto request = _api.deleteLogo(*company, templateId);
            co_await expectStatus(std::move(request));
            if (!mounted || !stillFor(*company))
                co_return;
            auto reloading = reloadAndReselect(*company, templateId);
            if (!co_await reloading)
                co_return;
        } catch (...) {
            if (!mounted)
                co_return;
            if (stillFor(*company))
                failWith(std::current_exception());
        }
        if (!mounted)
            co_return;
        _busy = false;
        notifyListeners();
        co_return;
    }

    _logoEnabled = true;
    _error.reset();
    notifyListeners();
    if (!templateTextBlank(current.logoStorageKey)) {
        auto logo = loadLogoBytes();
        co_await logo;
        co_return;
    }
    const std::optional<DocumentTemplate> source = pickCompanyLogoSourceTemplate(current.id);
    if (!source) {
        _error = QStringLiteral("No company logo available. Upload a logo on any template first.");
        notifyListeners();
        co_return;
    }
    const QString sourceId = idOf(*source);
    if (!templateId.isEmpty()) {
        _busy = true;
        notifyListeners();
        try {
            auto fetching = getOrFetchCompanyLogoBytes(*company, sourceId);
            const QByteArray bytes = co_await fetching;
            if (!mounted || !stillFor(*company))
                co_return;
            if (bytes.isEmpty())
                throw AccountingRequestError(QStringLiteral("Failed to load company logo bytes"));
            auto request = _api.uploadLogo(*company, templateId, bytes, kTemplateLogoFileName, kTemplateLogoContentType);
            co_await expectStatus(std::move(request));
            if (!mounted || !stillFor(*company))
                co_return;
            auto reloading = reloadAndReselect(*company, templateId);
            if (!co_await reloading)
                co_return;
        } catch (...) {
            if (!mounted)
                co_return;
            if (stillFor(*company))
                failWith(std::current_exception());
        }
        if (!mounted)
            co_return;
        _busy = false;
        notifyListeners();
        co_return;
    }
    auto fetching = getOrFetchCompanyLogoBytes(*company, sourceId);
    const QByteArray bytes = co_await fetching;
    if (!mounted || !stillFor(*company))
        co_return;
    if (bytes.isEmpty()) {
        _error = QStringLiteral("Failed to load company logo");
    } else if (_selected && selectedIsNew()) {
        _logoBytes = bytes;
        raisePreviewRevision();
    }
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::uploadLogoFromFile()
{
    if (!_ui)
        co_return;
    Mounted mounted(this);
    const QList<engine::FileTypeGroup> types{
        {QStringLiteral("Images"), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}, {}}};
    std::optional<AccountingUi::PickedFile> file;
    try {
        auto picking = _ui->openFile(types);
        file = co_await picking;
    } catch (...) {
        if (mounted)
            failWith(std::current_exception());
        if (mounted)
            notifyListeners();
        co_return;
    }
    if (!mounted || !file)
        co_return;
    const std::optional<QString> company = companyId();
    if (!company || !_selected || idOf(*_selected).isEmpty())
        co_return;
    const QString templateId = idOf(*_selected);
    _busy = true;
    notifyListeners();
    try {
        auto request = _api.uploadLogo(*company, templateId, file->bytes, file->name, std::nullopt);
        co_await expectStatus(std::move(request));
        if (!mounted || !stillFor(*company))
            co_return;
        auto reloading = reload();
        co_await reloading;
    } catch (...) {
        if (!mounted)
            co_return;
        if (stillFor(*company))
            failWith(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

void DocumentTemplatesViewModel::newTemplate()
{
    // Edits of the template in the form are dropped without a question; only another row asks.
    DocumentTemplate fresh;
    fresh.name = QStringLiteral("New template");
    _selected = fresh;
    loadFieldsFromTemplate(fresh);
    _logoBytes.reset();
    notifyListeners();
}

QCoro::Task<> DocumentTemplatesViewModel::openTemplate(DocumentTemplate entry)
{
    if (_busy)
        co_return;
    if (_selected && idOf(*_selected) == idOf(entry))
        co_return;
    Mounted mounted(this);
    auto asking = confirmExitIfDirty();
    const bool mayLeave = co_await asking;
    if (!mounted || !mayLeave)
        co_return;
    auto selecting = selectTemplate(entry);
    co_await selecting;
}

QCoro::Task<bool> DocumentTemplatesViewModel::confirmExitIfDirty()
{
    if (!_dirty)
        co_return true;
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
    const QStringList choices{QStringLiteral("Cancel"), QStringLiteral("Discard"), QStringLiteral("Save")};
    auto asking = _ui->chooseWithMainIcon(QStringLiteral("Unsaved changes"), message, choices, AccountingUi::ChoiceIcon::save);
    const std::optional<int> answer = co_await asking;
    if (!mounted)
        co_return false;
    if (answer == int(UnsavedExitDecision::discard))
        co_return true;
    if (answer != int(UnsavedExitDecision::save))
        co_return false;
    auto saving = save();
    co_await saving;
    if (!mounted)
        co_return false;
    co_return !_dirty;
}

} // namespace palvero
