#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class EngineContext;
class PlantrailViewModel;

/// The form of a new space, project or column: "Abbrechen" or "Erstellen". The caller reads the
/// fields after "Erstellen"; the dialog itself sends nothing.
class PlantrailCreateDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { space, project, column };
    /// `spaces` are (id, name) pairs, already sorted; only for a project.
    PlantrailCreateDialog(EngineContext &context, Kind kind,
                          QList<std::pair<QString, QString>> spaces = {},
                          QString chosenSpaceId = {}, QWidget *parent = nullptr);

    QString name() const;
    QString description() const;
    QString projectKey() const;
    bool isDone() const;
    /// The space "Erstellen" confirmed.
    const QString &confirmedSpaceId() const { return _confirmedSpaceId; }

    QLineEdit *nameField() const { return _name; }
    QComboBox *spaceField() const { return _space; }
    QPushButton *createButton() const { return _create; }

private:
    void syncCreate();

    QList<std::pair<QString, QString>> _spaces;
    QString _chosenSpaceId;
    QString _confirmedSpaceId;
    QLineEdit *_name;
    QLineEdit *_key = nullptr;
    QPlainTextEdit *_description;
    QComboBox *_space = nullptr;
    QCheckBox *_done = nullptr;
    QPushButton *_create;
};

namespace plantrail_dialogs {
/// Each opens its form over the window of `anchor`, then makes the view-model calls; nothing
/// after a cancel, with a blank name, or once the anchor is gone.
QCoro::Task<> createSpace(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel);
QCoro::Task<> createProject(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel);
QCoro::Task<> createColumn(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel);
/// The project form's spaces: (id, name or id), blank ids dropped, by name ignoring case.
QList<std::pair<QString, QString>> projectSpaceChoices(const PlantrailViewModel &viewModel);
} // namespace plantrail_dialogs

} // namespace palvero
