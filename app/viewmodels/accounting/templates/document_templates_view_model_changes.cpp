// The template page's changes on the server: create and update, delete, active and default
// marks, and duplicates, each followed by a reload.

#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include "toolkit/mounted.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "viewmodels/accounting/templates/document_templates_view_model_parts.h"

namespace palvero {

using mervane_shared::DocumentTemplate;
using document_templates::kLogoContentType;
using document_templates::kLogoFileName;
using document_templates::textBlank;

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
                                                        std::function<void()> afterSent, std::optional<QString> reselectId)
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
        if (reselectId) {
            auto again = reloadAndReselect(company, *reselectId);
            if (!co_await again)
                co_return;
        } else {
            auto reloading = reload();
            co_await reloading;
        }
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
    if (!textBlank(_selected->logoStorageKey) && (!_logoBytes || _logoBytes->isEmpty())) {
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
            auto uploading = _api.uploadLogo(*company, createdId, logoCopy, kLogoFileName, kLogoContentType);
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

} // namespace palvero
