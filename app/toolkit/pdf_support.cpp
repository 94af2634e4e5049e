#include "toolkit/pdf_support.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <dlfcn.h>

#include <cstdio>

namespace palvero {

namespace {

/// The folders to look in: the one of the library that holds this code (the application
/// library in the data folder), then a data folder beside it (the tests' copy of the code).
QStringList supportLibraryCandidates()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&pdfSupport), &info) || !info.dli_fname)
        return {};
    const QDir here = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    const QString name = QStringLiteral(PALVERO_PDF_SUPPORT_LIBRARY);
    return {here.filePath(name), here.filePath(QStringLiteral("../data/") + name)};
}

PdfSupport *loadSupport()
{
    QString failure = QStringLiteral("no library");
    for (const QString &path : supportLibraryCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        // Stays loaded until the process ends, like the application library.
        QLibrary library(path);
        if (const auto entry = reinterpret_cast<PdfSupportEntry>(library.resolve(PALVERO_PDF_SUPPORT_SYMBOL)))
            return entry();
        failure = library.errorString();
    }
    std::fprintf(stderr, "No PDF support: %s\n", qPrintable(failure));
    return nullptr;
}

} // namespace

PdfSupport *pdfSupport()
{
    // One library per process, as the code it points into; tried once.
    static PdfSupport *const support = loadSupport();
    return support;
}

} // namespace palvero
