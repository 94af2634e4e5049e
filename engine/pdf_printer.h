#pragma once

// The PDF-printing plug-in: prints a finished PDF document or shows its print preview.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::PdfPrinter) and register under `PdfPrinter::pluginName()`.

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class PdfPrinter {
public:
    virtual ~PdfPrinter() = default;

    static QString pluginName() { return QStringLiteral("pdf_printer"); }

    enum class Outcome { Printed, Cancelled, Failed };
    /// Lets the user pick a printer and prints every page of `pdf` under the job name.
    virtual QCoro::Task<Outcome> printPdf(QByteArray pdf, QString jobName) = 0;
    /// Shows the print preview of `pdf`; completes when the preview closes.
    virtual QCoro::Task<Outcome> previewPdf(QByteArray pdf, QString jobName) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::PdfPrinter, "org.palvero.engine.PdfPrinter/1")
