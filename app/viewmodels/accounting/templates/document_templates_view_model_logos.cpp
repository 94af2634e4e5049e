// The template page's logos: the selected template's own, the company logo taken from another
// template, the logo switch and the upload of a picked file.

#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"
#include "utils/session_log.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/templates/document_templates_view_model_parts.h"

namespace palvero {

using mervane_shared::DocumentTemplate;
using document_templates::kLogoContentType;
using document_templates::kLogoFileName;
using document_templates::textBlank;

QCoro::Task<> DocumentTemplatesViewModel::uploadSetAsideLogo(QString company, QString templateId, QByteArray bytes)
{
    Mounted mounted(this);
    std::optional<ApiReply> reply;
    try {
        auto request = _api.uploadLogo(company, templateId, bytes, kLogoFileName, kLogoContentType);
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
        if (id.isEmpty() || textBlank(entry.logoStorageKey))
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
        if (templateId.isEmpty() || textBlank(current.logoStorageKey))
            co_return;
        auto deleting = sendAndReload(
            *company, [this, company, templateId] { return _api.deleteLogo(*company, templateId); }, {}, templateId);
        co_await deleting;
        co_return;
    }

    _logoEnabled = true;
    _error.reset();
    notifyListeners();
    if (!textBlank(current.logoStorageKey)) {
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
        auto uploading = sendAndReload(
            *company, [this, company, sourceId, templateId] { return uploadCompanyLogo(*company, sourceId, templateId); },
            {}, templateId);
        co_await uploading;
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

QCoro::Task<std::optional<ApiReply>> DocumentTemplatesViewModel::uploadCompanyLogo(QString company, QString sourceId,
                                                                                   QString templateId)
{
    Mounted mounted(this);
    auto fetching = getOrFetchCompanyLogoBytes(company, sourceId);
    const QByteArray bytes = co_await fetching;
    if (!mounted || !stillFor(company))
        co_return std::nullopt;
    if (bytes.isEmpty())
        throw AccountingRequestError(QStringLiteral("Failed to load company logo bytes"));
    auto request = _api.uploadLogo(company, templateId, bytes, kLogoFileName, kLogoContentType);
    co_return co_await request;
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

} // namespace palvero
