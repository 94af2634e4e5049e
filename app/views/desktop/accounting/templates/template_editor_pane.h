#pragma once

#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include <QtWidgets/QFrame>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace palvero {

class AccountingUi;
class ColorSwatch;
class SessionLog;
class TemplateSlider;
class Spinner;
class ToggleSwitch;

/// The editor pane: the header with duplicate, the action row of a saved template, the form with
/// its choices, colours and switches, the save button and the logo section.
class TemplateEditorPane final : public QFrame {
    Q_OBJECT
public:
    using Field = DocumentTemplatesViewModel::Field;

    TemplateEditorPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent = nullptr);

    void setUi(AccountingUi *ui) { _ui = ui; }
    /// The text control of a field (a QLineEdit or a QPlainTextEdit); none for the choice fields.
    QWidget *fieldWidget(Field field) const;
    QComboBox *docTypeChoice() const { return _docType; }
    QComboBox *languageChoice() const { return _language; }
    ColorSwatch *swatch(Field field) const;
    /// Opens the palette for the swatch of `field` and writes the picked colour into the field.
    QCoro::Task<> pickColour(Field field);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcons();
    void showLogoPlaceholder();
    QWidget *buildForm();
    QWidget *buildLogoSection();
    void sync();
    void loadFields();
    void syncChoices();
    void syncLogoBox();
    void showLogo(const QByteArray &bytes, double opacity);

    DocumentTemplatesViewModel &_model;
    SessionLog &_log;
    AccountingUi *_ui = nullptr;
    std::array<QWidget *, DocumentTemplatesViewModel::kFieldCount> _fields{};

    QLabel *_header = nullptr;
    QToolButton *_duplicate = nullptr;
    QWidget *_actionRow = nullptr;
    QToolButton *_default = nullptr;
    ToggleSwitch *_active = nullptr;
    QToolButton *_delete = nullptr;
    QComboBox *_docType = nullptr;
    QComboBox *_language = nullptr;
    ToggleSwitch *_watermark = nullptr;
    QWidget *_scaleRow = nullptr;
    TemplateSlider *_scale = nullptr;
    QLabel *_scaleText = nullptr;
    ColorSwatch *_primarySwatch = nullptr;
    ColorSwatch *_secondarySwatch = nullptr;
    ColorSwatch *_accentSwatch = nullptr;
    ToggleSwitch *_borders = nullptr;
    QPushButton *_save = nullptr;
    QLabel *_status = nullptr;
    QProgressBar *_logoProgress = nullptr;
    QWidget *_logoRow = nullptr;
    QLabel *_logoBox = nullptr;
    Spinner *_logoSpinner = nullptr;
    ToggleSwitch *_showLogo = nullptr;
    QLabel *_showLogoSubtitle = nullptr;
    QPushButton *_upload = nullptr;
    QLabel *_companyLine = nullptr;
};

} // namespace palvero
