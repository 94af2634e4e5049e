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

#include <chrono>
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
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&worksheet_write_datetime) writeDateTime = nullptr;
    decltype(&worksheet_write_formula_num) writeFormula = nullptr;
    decltype(&workbook_add_format) addFormat = nullptr;
    decltype(&format_set_num_format) setNumberFormat = nullptr;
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
            || !resolve(made.writeString, "worksheet_write_string") || !resolve(made.errorText, "lxw_strerror")
            || !resolve(made.writeNumber, "worksheet_write_number")
            || !resolve(made.writeDateTime, "worksheet_write_datetime")
            || !resolve(made.writeFormula, "worksheet_write_formula_num")
            || !resolve(made.addFormat, "workbook_add_format")
            || !resolve(made.setNumberFormat, "format_set_num_format"))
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
        _timeFormat = _lib.addFormat(_book);
        _durationFormat = _lib.addFormat(_book);
        if (!_timeFormat || !_durationFormat)
            throw TimetrackingExportFileError(QStringLiteral("The workbook's cell formats could not be created"));
        _lib.setNumberFormat(_timeFormat, "yyyy-mm-dd hh:mm");
        // Hours beyond a day keep counting, so a sum of durations reads as hours.
        _lib.setNumberFormat(_durationFormat, "[h]:mm");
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
        for (qsizetype col = 0; col < cells.size(); ++col)
            text(lxw_col_t(col), cells[col]);
        ++_current->nextRow;
    }

    /// The sheet's next row, counted from 0.
    lxw_row_t nextRow() const { return _current->nextRow; }
    void endRow() { ++_current->nextRow; }

    void text(lxw_col_t col, const QString &value)
    {
        const bool empty = value.isEmpty();
        _wroteEmpty = _wroteEmpty || empty;
        check(_lib.writeString(_current->sheet, _current->nextRow, col,
                               (empty ? _emptyStandIn : value).toUtf8().constData(), nullptr));
    }
    /// A local date and time the spreadsheet computes with.
    void time(lxw_col_t col, const QDateTime &value)
    {
        const QDateTime local = value.toLocalTime();
        lxw_datetime cell{local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
                          local.time().minute(), local.time().second() + local.time().msec() / 1000.0};
        check(_lib.writeDateTime(_current->sheet, _current->nextRow, col, &cell, _timeFormat));
    }
    /// A duration as a number of days, shown in hours and minutes.
    void duration(lxw_col_t col, std::chrono::milliseconds value)
    {
        check(_lib.writeNumber(_current->sheet, _current->nextRow, col, days(value), _durationFormat));
    }
    /// The sum of `col` over the sheet's rows `first` to `last` (counted from 0), with its value.
    void durationSum(lxw_col_t col, lxw_row_t first, lxw_row_t last, std::chrono::milliseconds value)
    {
        const QString column(QChar(char16_t(u'A' + col)));
        const QString formula = QStringLiteral("=SUM(%1%2:%1%3)").arg(column).arg(first + 1).arg(last + 1);
        check(_lib.writeFormula(_current->sheet, _current->nextRow, col, formula.toUtf8().constData(), _durationFormat,
                                days(value)));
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
    static double days(std::chrono::milliseconds value) { return double(value.count()) / 86'400'000.0; }
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw TimetrackingExportFileError(QString::fromUtf8(_lib.errorText(error)));
    }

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
    lxw_format *_timeFormat = nullptr;
    lxw_format *_durationFormat = nullptr;
};

void writeSheet(XlsxBook &book, const QString &name, const TimetrackingExportRows &rows,
                const TimetrackingExportDialogResult &choices)
{
    book.useSheet(name.isEmpty() ? QStringLiteral("Timetracking") : name, kEntryColumnWidth);
    const QStringList headers = exportHeaders(choices);
    book.addRow(headers);
    // Times and durations are numbers, so the spreadsheet can sum and sort them.
    const auto start = lxw_col_t(headers.indexOf(QStringLiteral("Start")));
    const auto end = lxw_col_t(headers.indexOf(QStringLiteral("Ende")));
    const auto duration = lxw_col_t(headers.indexOf(QStringLiteral("Dauer")));
    const lxw_row_t first = book.nextRow();
    std::chrono::milliseconds total{0};
    for (const TimetrackingExportRow &row : rows) {
        const QStringList cells = exportCells(row, choices);
        for (qsizetype col = 0; col < cells.size(); ++col) {
            const auto c = lxw_col_t(col);
            if (c == start)
                book.time(c, row.start);
            else if (c == end)
                book.time(c, row.end);
            else if (c == duration)
                book.duration(c, row.duration());
            else
                book.text(c, cells[col]);
        }
        book.endRow();
        total += row.duration();
    }
    if (choices.addTotals && !rows.isEmpty()) {
        book.text(0, QStringLiteral("Summe"));
        book.durationSum(duration, first, book.nextRow() - 1, total);
        book.endRow();
    }
}

/// A balance line: its texts, then the duration as a number.
void addBalanceRow(XlsxBook &book, const QStringList &texts, std::chrono::milliseconds duration)
{
    for (qsizetype col = 0; col < texts.size(); ++col)
        book.text(lxw_col_t(col), texts[col]);
    book.duration(lxw_col_t(texts.size()), duration);
    book.endRow();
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
            addBalanceRow(book, {user.key(), project.key()}, project.value());
    }
    book.addRow({QString()});
    book.addRow({QStringLiteral("Gesamtstunden (Benutzer)")});
    book.addRow({QStringLiteral("Benutzer"), QStringLiteral("Stunden")});
    for (auto user = balances.byUser.cbegin(); user != balances.byUser.cend(); ++user)
        addBalanceRow(book, {user.key()}, user.value());
    book.addRow({QString()});
    book.addRow({QStringLiteral("Gesamtstunden (Projekt)")});
    book.addRow({QStringLiteral("Projekt"), QStringLiteral("Stunden")});
    for (auto project = balances.byProject.cbegin(); project != balances.byProject.cend(); ++project)
        addBalanceRow(book, {project.key()}, project.value());
    book.addRow({QString()});
    addBalanceRow(book, {QStringLiteral("Summe Gesamt")}, balances.total);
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
