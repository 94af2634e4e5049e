/*
 * Builds fixed invoice, company, template and logo values that the PDF programs pass to the
 * builder or the layout. The functions are inline because several sources include this header, and
 * each call returns a fresh value that the caller may change or move from. Tests compare against
 * numbers derived from these values, so a change here shifts their expected texts and page counts.
 */
#pragma once

// Sample records for the invoice PDF tests, the benchmark and the sample renderer.

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QBuffer>
#include <QtCore/QDate>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace invoice_pdf_fixtures {

// Sets neither VAT rate nor discount; those keep the model's defaults unless the caller changes
// them.
inline mervane_shared::InvoiceItem item(qint64 position, const QString &name, double quantity, double price,
                                        std::optional<QString> description = std::nullopt)
{
    mervane_shared::InvoiceItem i;
    i.position = position;
    i.name = name;
    i.description = std::move(description);
    i.quantity = quantity;
    i.unitPriceNet = price;
    return i;
}

/// An invoice with `lines` items, positions given in reverse so that sorting shows.
inline mervane_shared::Invoice invoice(int lines, const QString &language = QStringLiteral("de-DE"))
{
    mervane_shared::Invoice inv;
    inv.number = QStringLiteral("RE-2026-0042");
    inv.language = language;
    inv.issuedDate = QDate(2026, 3, 1);
    inv.dueDate = QDate(2026, 3, 15);
    // The blank line inside the address is there on purpose, as input for the dropping of empty
    // customer lines.
    inv.buyerName = QStringLiteral("Bäckerei Müller GmbH\nHauptstraße 5\n\n80331 München");
    inv.subject = QStringLiteral("Wartung Februar");
    inv.headerText = QStringLiteral("Vielen Dank für Ihren Auftrag.");
    inv.footerText = QStringLiteral("Zahlbar ohne Abzug.");
    for (int n = lines; n >= 1; --n) {
        // For n = 4 this gives quantity 4 % 3 + 1 = 2, price 50 and a description; for n = 1,
        // quantity 2 at 12.50, a net of 25.00.
        inv.items.append(item(n, QStringLiteral("Leistung %1").arg(n), n % 3 + 1, 12.5 * n,
                              n % 4 == 0 ? std::optional<QString>(QStringLiteral("Prüfung vor Ort")) : std::nullopt));
    }
    return inv;
}

inline mervane_shared::Company company()
{
    mervane_shared::Company c;
    c.companyName = QStringLiteral("Palvero Demo GmbH");
    c.companyAddress = QStringLiteral("Ringstraße 12\n10115 Berlin");
    c.companyEmail = QStringLiteral("info@demo.example");
    c.companyPhone = QStringLiteral("+49 30 123456");
    c.taxId = QStringLiteral("12/345/67890");
    c.vatId = QStringLiteral("DE123456789");
    return c;
}

inline mervane_shared::DocumentTemplate templateWithStyle(const Json &style)
{
    mervane_shared::DocumentTemplate t;
    t.name = QStringLiteral("Standard");
    t.styleJson = style;
    return t;
}

/// A small PNG logo, wider than high.
inline QByteArray logoPng()
{
    // The 3:1 shape matters to logoIsScaledToItsBox, where a height of 42 must give a width of
    // 126.
    QImage image(240, 80, QImage::Format_ARGB32);
    image.fill(QColor(0x1e, 0x88, 0xe5));
    QPainter painter(&image);
    painter.fillRect(QRect(20, 20, 60, 40), Qt::white);
    // Ends painting before the image is encoded, so the painter no longer holds it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace invoice_pdf_fixtures
