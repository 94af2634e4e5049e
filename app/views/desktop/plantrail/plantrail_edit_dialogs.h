#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class PlantrailViewModel;
class EngineContext;
class Spinner;

/// A dialog that saves or deletes through the view model while it stays open: busy with a
/// spinner and its buttons off, then closed on success or showing the view model's error (else
/// its own fallback). A click beside it closes it at any time; a late answer changes nothing.
class PlantrailEditDialog : public QDialog {
    Q_OBJECT
public:
    bool isBusy() const { return _busy; }
    QString errorText() const;

protected:
    PlantrailEditDialog(PlantrailViewModel &viewModel, EngineContext &context, const QString &title,
                        const QString &confirmText, const QString &fallbackError, bool filled,
                        QWidget *parent);

    QVBoxLayout *fields() const { return _fields; }
    void setError(const QString &text);
    /// The input's own check; a text stops the request and shows.
    virtual std::optional<QString> check() { return std::nullopt; }
    /// Starts the request with the trimmed input.
    virtual QCoro::Task<bool> submit() = 0;
    virtual void setInputsEnabled(bool enabled) = 0;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;

private:
    void confirm();
    QCoro::Task<> run();
    void setBusy(bool busy);

    QString _fallbackError;
    bool _busy = false;
    QVBoxLayout *_fields;
    Spinner *_spinner;
    QLabel *_error;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

/// "Space bearbeiten" / "Projekt bearbeiten": name, (key,) description.
class PlantrailEditEntityDialog final : public PlantrailEditDialog {
    Q_OBJECT
public:
    enum class Kind { space, project };
    PlantrailEditEntityDialog(Kind kind, PlantrailViewModel &viewModel, EngineContext &context,
                              const PlantrailMap &entity, QString spaceId,
                              QWidget *parent = nullptr);

    QLineEdit *nameField() const { return _name; }
    QLineEdit *keyField() const { return _key; }
    QPlainTextEdit *descriptionField() const { return _description; }

protected:
    std::optional<QString> check() override;
    QCoro::Task<bool> submit() override;
    void setInputsEnabled(bool enabled) override;

private:
    Kind _kind;
    QString _entityId;
    QString _spaceId;
    QLineEdit *_name;
    QLineEdit *_key = nullptr;
    QPlainTextEdit *_description;
};

/// "Space löschen" / "Projekt löschen": the question and the archive hint.
class PlantrailDeleteEntityDialog final : public PlantrailEditDialog {
    Q_OBJECT
public:
    PlantrailDeleteEntityDialog(PlantrailEditEntityDialog::Kind kind, PlantrailViewModel &viewModel,
                                EngineContext &context, const PlantrailMap &entity, QString spaceId,
                                QWidget *parent = nullptr);

protected:
    QCoro::Task<bool> submit() override;
    void setInputsEnabled(bool) override {}

private:
    PlantrailEditEntityDialog::Kind _kind;
    QString _entityId;
    QString _spaceId;
};

namespace plantrail_dialogs {
/// Each opens over the window of `anchor` and completes when the dialog has closed; nothing
/// for a blank id.
QCoro::Task<> editSpace(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                        PlantrailMap space);
QCoro::Task<> deleteSpace(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                          PlantrailMap space);
QCoro::Task<> editProject(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                          PlantrailMap project, QString spaceId);
QCoro::Task<> deleteProject(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                            PlantrailMap project, QString spaceId);
} // namespace plantrail_dialogs

} // namespace palvero
