#include "viewmodels/timetracking/timetracking_export_files.h"

#include "utils/library_function.h"
#include "utils/zip_archive.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLibrary>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUuid>

// Types and signatures only: the library is opened at the first workbook.
#include <xlsxwriter.h>

#include <type_traits>

namespace palvero::timetracking {

namespace {

constexpr double kEntryColumnWidth = 36;
constexpr double kBalanceColumnWidth = 44;
constexpr qsizetype kSheetNameMax = 31;

/// The spreadsheet library's functions, opened at the first workbook rather than linked: it
/// brings a cryptography library with it, and loaded with the program the two cost more memory
/// than anything the login screen uses, for an export that most runs never make.
struct XlsxLibrary {
    decltype(&workbook_new) newBook = nullptr;
    decltype(&workbook_add_worksheet) addSheet = nullptr;
    decltype(&workbook_close) closeBook = nullptr;
    decltype(&worksheet_set_column) setColumn = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;

    /// Stays loaded once opened.
    static XlsxLibrary open()
    {
        QLibrary library(QStringLiteral("xlsxwriter"), 4);
        XlsxLibrary made;
        const auto resolve = [&library](auto &function, const char *name) {
            return resolveLibraryFunction(library, function, name);
        };
        if (!resolve(made.newBook, "workbook_new") || !resolve(made.addSheet, "workbook_add_worksheet")
            || !resolve(made.closeBook, "workbook_close") || !resolve(made.setColumn, "worksheet_set_column")
            || !resolve(made.writeString, "worksheet_write_string") || !resolve(made.errorText, "lxw_strerror"))
            throw TimetrackingExportFileError(QStringLiteral("The spreadsheet library could not be loaded: ")
                                              + library.errorString());
        return made;
    }
};

/// The workbook's sheets by name; Excel treats names alike when they differ only in case, so
/// such a name appends to the sheet that is there.
///
/// The library leaves out every empty string, where the export writes an empty text cell: such
/// a cell is written with a stand-in text of its own, which `emptyTextCells` turns into the
/// empty string once the file is closed.
class XlsxBook final {
public:
    explicit XlsxBook(const QString &path)
        : _lib(XlsxLibrary::open()), _book(_lib.newBook(QFile::encodeName(path).constData())),
          _emptyStandIn(QStringLiteral("palvero-empty-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        if (!_book)
            throw TimetrackingExportFileError(QStringLiteral("The workbook could not be created"));
    }
    ~XlsxBook()
    {
        if (_book)
            _lib.closeBook(_book);
    }
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    /// Selects the sheet of `name`, created when missing.
    void useSheet(const QString &name, double columnWidth)
    {
        const QString key = name.toCaseFolded();
        auto found = _sheets.find(key);
        if (found == _sheets.end()) {
            lxw_worksheet *sheet = _lib.addSheet(_book, name.toUtf8().constData());
            if (!sheet)
                throw TimetrackingExportFileError(QStringLiteral("The sheet \"%1\" could not be added").arg(name));
            found = _sheets.insert(key, Sheet{sheet, 0});
        }
        _current = &found.value();
        _lib.setColumn(_current->sheet, 0, LXW_COL_MAX - 1, columnWidth, nullptr);
    }

    void addRow(const QStringList &cells)
    {
        for (qsizetype col = 0; col < cells.size(); ++col) {
            const bool empty = cells[col].isEmpty();
            _wroteEmpty = _wroteEmpty || empty;
            const lxw_error error = _lib.writeString(_current->sheet, _current->nextRow, lxw_col_t(col),
                                                     (empty ? _emptyStandIn : cells[col]).toUtf8().constData(), nullptr);
            if (error != LXW_NO_ERROR)
                throw TimetrackingExportFileError(QString::fromUtf8(_lib.errorText(error)));
        }
        ++_current->nextRow;
    }

    void close()
    {
        lxw_workbook *book = std::exchange(_book, nullptr);
        const lxw_error error = _lib.closeBook(book);
        if (error != LXW_NO_ERROR)
            throw TimetrackingExportFileError(QString::fromUtf8(_lib.errorText(error)));
    }

    /// The closed file's bytes with the stand-in of empty cells emptied.
    QByteArray emptyTextCells(QByteArray file) const
    {
        if (!_wroteEmpty)
            return file;
        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        try {
            std::optional<QByteArray> xml = zip::readEntry(file, strings);
            if (!xml)
                throw TimetrackingExportFileError(QStringLiteral("The workbook has no shared strings"));
            xml->replace("<si><t>" + _emptyStandIn.toUtf8() + "</t></si>", "<si><t></t></si>");
            return zip::replaceEntry(file, strings, *xml);
        } catch (const zip::ZipArchiveError &error) {
            throw TimetrackingExportFileError(QString::fromUtf8(error.what()));
        }
    }

private:
    struct Sheet {
        lxw_worksheet *sheet;
        lxw_row_t nextRow;
    };
    XlsxLibrary _lib;
    lxw_workbook *_book;
    QHash<QString, Sheet> _sheets;
    Sheet *_current = nullptr;
    QString _emptyStandIn;
    bool _wroteEmpty = false;
};

void writeSheet(XlsxBook &book, const QString &name, const TimetrackingExportRows &rows,
                const TimetrackingExportDialogResult &choices)
{
    book.useSheet(name.isEmpty() ? QStringLiteral("Timetracking") : name, kEntryColumnWidth);
    book.addRow(exportHeaders(choices));
    for (const TimetrackingExportRow &row : rows)
        book.addRow(exportCells(row, choices));
}

void writeSaldenSheet(XlsxBook &book, const TimetrackingExportRows &rows)
{
    const ExportBalances balances = exportBalancesOf(rows);
    book.useSheet(QStringLiteral("Salden"), kBalanceColumnWidth);
    book.addRow({QStringLiteral("Salden")});
    book.addRow({QString()});
    book.addRow({QStringLiteral("Gesamtstunden (Benutzer x Projekt)")});
    book.addRow({QStringLiteral("Benutzer"), QStringLiteral("Projekt"), QStringLiteral("Stunden")});
    for (auto user = balances.byUserProject.cbegin(); user != balances.byUserProject.cend(); ++user) {
        for (auto project = user.value().cbegin(); project != user.value().cend(); ++project)
            book.addRow({user.key(), project.key(), formatDuration(project.value())});
    }
    book.addRow({QString()});
    book.addRow({QStringLiteral("Gesamtstunden (Benutzer)")});
    book.addRow({QStringLiteral("Benutzer"), QStringLiteral("Stunden")});
    for (auto user = balances.byUser.cbegin(); user != balances.byUser.cend(); ++user)
        book.addRow({user.key(), formatDuration(user.value())});
    book.addRow({QString()});
    book.addRow({QStringLiteral("Gesamtstunden (Projekt)")});
    book.addRow({QStringLiteral("Projekt"), QStringLiteral("Stunden")});
    for (auto project = balances.byProject.cbegin(); project != balances.byProject.cend(); ++project)
        book.addRow({project.key(), formatDuration(project.value())});
    book.addRow({QString()});
    book.addRow({QStringLiteral("Summe Gesamt"), formatDuration(balances.total)});
}

} // namespace

QString xlsxSheetName(const QString &projectKey)
{
    QString name = projectKey;
    for (QChar &c : name) {
        if (c == u'\\' || c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/')
            c = u'_';
    }
    if (name.size() > kSheetNameMax) {
        qsizetype cut = kSheetNameMax;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name.truncate(cut);
    }
    // A sheet name may neither begin nor end with an apostrophe.
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    return name;
}

QByteArray buildExportXlsx(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices)
{
    // This libxlsxwriter writes to a file only, never to memory.
    QTemporaryFile file;
    if (!file.open())
        throw TimetrackingExportFileError(QStringLiteral("No temporary file for the workbook: ") + file.errorString());
    XlsxBook book(file.fileName());
    if (choices.sheetPerProject) {
        QStringList order;
        QHash<QString, TimetrackingExportRows> groups;
        for (const TimetrackingExportRow &row : rows) {
            const QString key = exportProjectKey(row);
            auto group = groups.find(key);
            if (group == groups.end()) {
                order << key;
                group = groups.insert(key, {});
            }
            group->append(row);
        }
        for (const QString &key : std::as_const(order))
            writeSheet(book, xlsxSheetName(key), groups.value(key), choices);
    } else {
        writeSheet(book, QStringLiteral("Timetracking"), rows, choices);
    }
    if (choices.addTotals)
        writeSaldenSheet(book, rows);
    book.close();
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        throw TimetrackingExportFileError(QStringLiteral("The workbook could not be read: ") + written.errorString());
    return book.emptyTextCells(written.readAll());
}

} // namespace palvero::timetracking
