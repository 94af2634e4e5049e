#pragma once

// The template page's rules that need no state: the form's choices, hex colours and the
// palette, the list filter, copy names, the preview's sample invoice and its panel geometry.

#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace palvero {

/// A choice of the "Doc type" or "Language" field.
struct TemplateFieldChoice {
    QString value;
    QString label;
    bool operator==(const TemplateFieldChoice &) const = default;
};

/// The fixed document types, then "Custom: <value>" for a non-empty value not among them.
QList<TemplateFieldChoice> docTypeChoices(const QString &current);
/// The fixed languages, then "Custom: <value>" the same way.
QList<TemplateFieldChoice> languageChoices(const QString &current);

/// "#rgb", "#rrggbb" (opaque) or "#aarrggbb" (alpha first), "#" optional, blanks around
/// allowed; none for anything else.
std::optional<QColor> _tryParseHexColor(const QString &text);
/// "#RRGGBB" in upper case; alpha is dropped.
QString _colorToHexRgb(const QColor &colour);
/// The colour as 32-bit ARGB with each component rounded to 8 bits.
quint32 argb32Of(const QColor &colour);

/// The palette dialog's colours: 18 hues of 10 shades each, lightest first, then black and white.
const QList<QColor> &templatePaletteColours();

/// The list pane's templates for the search text: all of them for a blank query, else those
/// whose search key holds the trimmed, lower-cased query, in list order.
QList<mervane_shared::DocumentTemplate> filterTemplatesForSearch(const QList<mervane_shared::DocumentTemplate> &templates,
                                                                 const QString &search);
/// Name, title, subject, header, footer, doc type, language, "default", "inactive", lower-cased
/// and joined by one blank (intro and outro are not searched).
QString templateSearchKey(const mervane_shared::DocumentTemplate &entry);

/// "Copy of <name>", or "Copy of <name> (n)" with the first n from 2 on that no name in `taken`
/// (trimmed, compared exactly) has; a blank name counts as "Template".
QString makeDuplicateName(const QString &name, const QList<mervane_shared::DocumentTemplate> &taken);

/// The language of the sample: the template's trimmed language, "de-DE" when blank.
QString sampleLanguageOf(const mervane_shared::DocumentTemplate &draft);
/// Whether a language (lower-cased) is German.
bool isGermanLanguage(const QString &language);
/// The preview's sample invoice for the draft, issued `today` and due 14 calendar days later.
mervane_shared::Invoice _sampleInvoiceForTemplate(const mervane_shared::DocumentTemplate &draft, QDate today);
/// The six-line sample payment text in the invoice's language.
QString samplePaymentText(const QString &invoiceLanguage);

/// The preview panel's measures for a pane of `width` × `height` at `zoom`.
struct PreviewGeometry {
    double panelWidth = 0;
    double panelHeight = 0;
    double basePageWidth = 0;
    double pageWidth = 0;
    double contentWidth = 0;
};

inline constexpr double kPreviewMaxPanelWidth = 760;
inline constexpr double kPreviewMaxPanelHeight = 980;
inline constexpr double kPreviewMinZoom = 0.6;
inline constexpr double kPreviewMaxZoom = 3.0;

PreviewGeometry previewGeometry(double width, double height, double zoom);
/// The zoom after a Ctrl + wheel step of `dy` logical pixels (positive: down), clamped; none
/// when it moves by less than 0.001.
std::optional<double> zoomAfterWheel(double zoom, double dy);

/// The watermark scale's text and the preview zoom's: the value × 100 rounded, then "%".
QString percentText(double value);

} // namespace palvero
