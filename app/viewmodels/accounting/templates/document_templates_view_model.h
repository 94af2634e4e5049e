#pragma once

#include "api/accounting/accounting_request.h"
#include "api/accounting/document_templates_api.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/document_template.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/document_templates_controller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class Clock;
class OneShotTimer;
class SessionLog;
class SessionState;

/// The document template page's state without widgets: the selected company's templates, the
/// template in the form with its twelve texts, style switches and logo, and every operation that
/// loads, saves or changes templates. Questions and the file picker go through `AccountingUi`.
/// Replies that arrive for another company than the selected one, or after the model is gone,
/// apply nothing.
class DocumentTemplatesViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Field {
        name,
        docType,
        language,
        title,
        subject,
        headerText,
        footerText,
        introText,
        outroText,
        primaryColor,
        secondaryColor,
        accentColor,
    };
    static constexpr int kFieldCount = 12;
    static constexpr std::chrono::milliseconds kPreviewDebounce{150};

    enum class UnsavedExitDecision { cancel, discard, save };

    DocumentTemplatesViewModel(SessionState &session, Api &api, const Clock &clock, SessionLog &log,
                               std::chrono::milliseconds previewDebounce = kPreviewDebounce, QObject *parent = nullptr);
    ~DocumentTemplatesViewModel() override;

    void setUi(AccountingUi *ui) { _ui = ui; }
    const Clock &clock() const { return _clock; }
    /// Binds the dirty test and the leave question into `controller` (clearing the one bound
    /// before); none only clears.
    void bindController(DocumentTemplatesController *controller);

    /// The first reload, started without waiting.
    void start();

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool showInactive() const { return _showInactive; }
    const QList<mervane_shared::DocumentTemplate> &templates() const { return _templates; }
    const std::optional<mervane_shared::DocumentTemplate> &selected() const { return _selected; }
    /// Whether the selected template is a new, unsaved one.
    bool selectedIsNew() const;
    bool dirty() const { return _dirty; }
    int previewRevision() const { return _previewRevision; }
    const std::optional<QByteArray> &logoBytes() const { return _logoBytes; }
    bool logoBusy() const { return _logoBusy; }
    bool logoEnabled() const { return _logoEnabled; }
    bool minimalTableBorders() const { return _minimalTableBorders; }
    bool watermarkEnabled() const { return _watermarkEnabled; }
    double watermarkScale() const { return _watermarkScale; }
    const QString &field(Field field) const { return _fields[std::size_t(field)]; }
    /// The selected company's id; none when nothing is selected.
    std::optional<QString> companyId() const;
    std::optional<mervane_shared::Company> company() const;

    /// A text edit of the form: stores it and marks the form dirty.
    void setField(Field field, const QString &text);
    /// A choice field: the trimmed value, then dirty.
    void chooseField(Field field, const QString &value);
    void setMinimalTableBorders(bool on);
    void setWatermarkEnabled(bool on);
    /// Clamped to 0.6..1.4.
    void setWatermarkScale(double scale);
    /// Stores the switch, then reloads with or without inactive templates.
    QCoro::Task<> setShowInactive(bool on);

    QCoro::Task<> reload();
    QCoro::Task<> loadLogoBytes();
    QCoro::Task<> selectTemplate(mervane_shared::DocumentTemplate entry);
    void loadFieldsFromTemplate(const mervane_shared::DocumentTemplate &entry);
    mervane_shared::DocumentTemplate draftTemplateFromFields(bool keepId) const;
    /// Saves the form: updates `existing`, or creates a template without it.
    QCoro::Task<> createOrUpdate(std::optional<mervane_shared::DocumentTemplate> existing);
    /// The Save button and the leave dialog: the selected template when it has an id.
    QCoro::Task<> save();
    QCoro::Task<> remove(mervane_shared::DocumentTemplate entry);
    QCoro::Task<> setActive(mervane_shared::DocumentTemplate entry, bool active);
    QCoro::Task<> setDefault(mervane_shared::DocumentTemplate entry);
    QCoro::Task<> duplicateSelectedTemplate();
    QString makeDuplicateName(const QString &name) const;
    /// The template's logo to serve as company logo: one fetch per template for the life of
    /// the model, shared by every caller; empty when it brought nothing.
    QCoro::Task<QByteArray> getOrFetchCompanyLogoBytes(QString companyId, QString templateId);
    /// The bytes fetched already for that template; none while not fetched or empty.
    std::optional<QByteArray> cachedCompanyLogo(const QString &templateId) const;
    bool companyLogoFetchDone(const QString &templateId) const;
    std::optional<mervane_shared::DocumentTemplate> pickCompanyLogoSourceTemplate(const std::optional<QString> &excludeId) const;
    QCoro::Task<> setLogoEnabled(bool on);
    /// The Upload button: a PNG or JPEG picked by the user goes to the selected template.
    QCoro::Task<> uploadLogoFromFile();
    /// The New button: a new unsaved template in the form, dropping unsaved edits.
    void newTemplate();
    /// Whether the form may be left: true when clean, false while busy, else the leave dialog.
    QCoro::Task<bool> confirmExitIfDirty();
    /// A list row's click: another template after the leave question.
    QCoro::Task<> openTemplate(mervane_shared::DocumentTemplate entry);

    /// Marks the form dirty and restarts the preview's wait; its end raises `previewRevision`.
    void markDirtyAndRefreshPreview();

Q_SIGNALS:
    /// The form's texts were replaced from a template (not by typing).
    void fieldsLoaded();
    /// The preview must be built again.
    void previewRevisionChanged(int revision);
    /// A company-logo fetch of `templateId` ended.
    void companyLogoFetched(const QString &templateId);

private:
    struct LogoFetch;

    void raisePreviewRevision();
    void setError(std::optional<QString> error);
    void failWith(std::exception_ptr failure);
    bool stillFor(const QString &companyId) const;
    void onSessionChanged();
    const mervane_shared::DocumentTemplate *findById(const QString &id) const;
    static QString idOf(const mervane_shared::DocumentTemplate &entry);
    QCoro::Task<> uploadSetAsideLogo(QString companyId, QString templateId, QByteArray bytes);
    /// Reloads, then puts `templateId` back in the form if it is still listed; false when the
    /// model is gone or another company is selected by then, and nothing was selected.
    QCoro::Task<bool> reloadAndReselect(QString companyId, QString templateId);
    /// One change of a template with the page busy: `send`, then `afterSent` once the server
    /// took it, then a reload that puts `reselectId` back in the form when given; a failure
    /// shows only while that company is still selected.
    QCoro::Task<> sendAndReload(QString companyId, std::function<QCoro::Task<std::optional<ApiReply>>()> send,
                                std::function<void()> afterSent = {}, std::optional<QString> reselectId = std::nullopt);
    /// The company logo of `sourceId` uploaded to `templateId`; fails when there is none.
    QCoro::Task<std::optional<ApiReply>> uploadCompanyLogo(QString companyId, QString sourceId, QString templateId);

    SessionState &_session;
    DocumentTemplatesApi _api;
    const Clock &_clock;
    SessionLog &_log;
    AccountingUi *_ui = nullptr;
    // The screen owns the controller and may end first.
    QPointer<DocumentTemplatesController> _controller;
    std::chrono::milliseconds _debounce;
    std::unique_ptr<OneShotTimer> _previewDebounce;
    LoadGeneration _loads;
    std::optional<QString> _loadedCompanyId;

    bool _busy = false;
    std::optional<QString> _error;
    bool _showInactive = false;
    bool _minimalTableBorders = false;
    bool _watermarkEnabled = false;
    double _watermarkScale = 1.0;
    QList<mervane_shared::DocumentTemplate> _templates;
    std::optional<mervane_shared::DocumentTemplate> _selected;
    bool _dirty = false;
    int _previewRevision = 0;
    std::optional<QByteArray> _logoBytes;
    bool _logoBusy = false;
    bool _logoEnabled = false;
    QHash<QString, LogoFetch *> _companyLogoFetches;
    QHash<QString, QByteArray> _companyLogoCache;
    std::array<QString, kFieldCount> _fields;
};

} // namespace palvero
