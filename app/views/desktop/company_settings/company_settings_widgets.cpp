/*
 * Builds the small widgets the company settings are put together from and ties text inputs to view
 * model fields. The factories mostly set a styleRole property and leave placing the widget to the
 * caller. Buttons only record which icon they want; paintButtonIcons draws it later, so it has to
 * run once the buttons exist and again when the theme's colours change.
 */
#include "views/desktop/company_settings/company_settings_widgets.h"

#include "global/engine_context.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::company_widgets {

// The key is appended to the prefix, so "noCompany" looks up "companySettings.noCompany".
QString text(EngineContext &context, const char *key)
{
    return context.moduleText(QStringLiteral("companySettings.") + QLatin1String(key));
}

// `layout` is written without a check and must not be null; the frame owns the layout it receives.
QFrame *card(QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("styleRole", QStringLiteral("card"));
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->setSpacing(12);
    *layout = inner;
    return frame;
}

QLabel *heading(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("titleLarge"));
    return label;
}

QLabel *subheading(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("styleRole", QStringLiteral("listTileTitle"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame *thinLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

namespace {

const char *const kIconProperty = "lineIcon";

QPushButton *button(QWidget *parent, const QString &objectName, std::optional<LineIcon> icon)
{
    auto *pushButton = new QPushButton(parent);
    pushButton->setObjectName(objectName);
    if (icon)
        pushButton->setProperty(kIconProperty, static_cast<int>(*icon));
    // Keeps Enter in a dialog's input from pressing this button as an auto-default one.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

QPushButton *outlinedButton(QWidget *parent, const QString &objectName, std::optional<LineIcon> icon)
{
    QPushButton *pushButton = button(parent, objectName, icon);
    pushButton->setProperty("styleRole", QStringLiteral("outlined"));
    return pushButton;
}

QPushButton *filledButton(QWidget *parent, const QString &objectName, std::optional<LineIcon> icon)
{
    return button(parent, objectName, icon);
}

void paintButtonIcons(QWidget *root)
{
    const ThemeColors colors = themeColorsOf(root);
    for (QPushButton *pushButton : root->findChildren<QPushButton *>()) {
        const QVariant icon = pushButton->property(kIconProperty);
        // Buttons made without an icon have no such property and keep what they show; an icon
        // whose number is 0 still counts as valid.
        if (!icon.isValid())
            continue;
        // Filled buttons carry no styleRole, so they fall through to onPrimary, the colour that
        // reads on their fill.
        const bool outlined = pushButton->property("styleRole").toString() == QLatin1String("outlined");
        pushButton->setIcon(lineIcon(static_cast<LineIcon>(icon.toInt()), outlined ? colors.primary : colors.onPrimary));
    }
}

void bindText(QLineEdit *edit, TextField &field)
{
    edit->setText(field.value());
    // textEdited fires for typing but not for setText, so an update coming from the field is not
    // written back to it. With the field as context, the connection ends when either side is
    // destroyed.
    QObject::connect(edit, &QLineEdit::textEdited, &field, [&field](const QString &typed) { field.setValue(typed); });
    QObject::connect(&field, &ChangeNotifier::changed, edit, [edit, &field] {
        if (edit->text() != field.value())
            edit->setText(field.value());
    });
}

void bindText(QPlainTextEdit *edit, TextField &field)
{
    edit->setPlainText(field.value());
    // QPlainTextEdit has no signal for typing alone: textChanged also fires after setPlainText.
    // The comparison below ends that round trip, and it spares the cursor and undo history, which
    // setPlainText resets.
    QObject::connect(edit, &QPlainTextEdit::textChanged, &field,
                     [edit, &field] { field.setValue(edit->toPlainText()); });
    QObject::connect(&field, &ChangeNotifier::changed, edit, [edit, &field] {
        if (edit->toPlainText() != field.value())
            edit->setPlainText(field.value());
    });
}

LabeledField::LabeledField(QWidget *parent, const QString &objectName, TextField &field)
    : QWidget(parent), _label(new QLabel(this)), _edit(new QLineEdit(this))
{
    _label->setProperty("styleRole", QStringLiteral("inputLabel"));
    // A mnemonic in the label's text moves the focus to the input.
    _label->setBuddy(_edit);
    _edit->setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_label);
    layout->addWidget(_edit);
    bindText(_edit, field);
}

ScrimOverlay::ScrimOverlay(QWidget *parent, const QString &objectName, int cornerRadius, int spinnerDiameter)
    : InputBarrier(parent), _cornerRadius(cornerRadius)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(this, spinnerDiameter), 0, Qt::AlignCenter);
    // Starts hidden explicitly, so showing the parent does not bring the veil up with it.
    hide();
}

void ScrimOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Rounding by the given radius leaves the corners unpainted, so the veil can follow a rounded
    // card beneath it.
    path.addRoundedRect(QRectF(rect()), _cornerRadius, _cornerRadius);
    painter.fillPath(path, QColor(0, 0, 0, 64));
}

} // namespace palvero::company_widgets
