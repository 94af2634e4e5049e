/*
 * Exercises helpers that sit between the app and the desktop: the build label, the readable label
 * and JSON body of an app link, opening a URL and saving bytes through a file dialog. The label
 * tests run tables of inputs straight through the functions. The opening and saving tests go
 * through an EngineContext built on a PluginRegistrar, where a fake dialog answers with a preset
 * path and a lambda takes the place of the system's URL opener. Coroutines are run to their end
 * with waitFor, so an expected exception has to be turned into a value first.
 */
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "tests/support/fake_file_dialogs.h"
#include "utils/app_build_info.h"
#include "utils/open_external_url.h"
#include "utils/palvero_link_label.h"
#include "utils/save_bytes_to_user_location.h"

#include <QCoro/QCoroTask>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <stdexcept>

namespace tst_utilities {

using namespace palvero;
using palvero::engine::FileTypeGroup;

namespace {

// A file that cannot be opened reads as empty bytes, just like an empty file, so compare the
// result with content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kArrow = QStringLiteral(" \u2192 ");

// QCoro 0.8's waitFor never returns when the awaited task throws, so the error is caught here.
QCoro::Task<QString> saveError(EngineContext *context, QString suggestedName)
{
    try {
        co_await saveBytesToUserLocation(*context, QByteArrayLiteral("x"), std::move(suggestedName));
        co_return QString();
    } catch (const SaveFileError &error) {
        // Success gives an empty string, so the message must not be empty for a caller to notice
        // the failure. An exception of another type would leave the coroutine and run into the
        // waitFor problem above.
        co_return error.message();
    }
}

} // namespace

class TestUtilities : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too, so plug-ins, URL openers and recorded dialog requests do not
    // carry over. The registrar comes first because the context is built on it. The dialog is
    // registered by raw pointer while this class keeps the ownership.
    void init()
    {
        _registrar = std::make_unique<engine::PluginRegistrar>();
        _context = std::make_unique<EngineContext>(_registrar.get());
        _dialogs = std::make_unique<test::FakeFileDialogs>();
        _registrar->registerPlugin(engine::FileDialogs::pluginName(), _dialogs.get());
    }
    void cleanup()
    {
        // The context was given a raw pointer to the registrar, so it is destroyed before the
        // registrar.
        _context.reset();
        _dialogs.reset();
        _registrar.reset();
    }

    void displayLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("this build") << "main-2550c4c5" << "main-2550c4c5";
        // Blanks and line ends around the label are trimmed. If nothing is left, as in the next
        // two rows, the label is "dev".
        QTest::newRow("blanks") << "  main-2550c4c5 \n" << "main-2550c4c5";
        QTest::newRow("empty") << "" << "dev";
        QTest::newRow("blank") << "   " << "dev";
        QTest::newRow("no dash") << "release" << "release";
        // A dash with nothing on one side of it leaves the text as it is, here and in the next
        // row.
        QTest::newRow("leading dash only") << "-2550c4c5" << "-2550c4c5";
        QTest::newRow("trailing dash") << "main-" << "main-";
        // The last dash splits off the commit, of which the last eight characters stay:
        // 0123456789ab becomes 456789ab. The dash inside feature-x is untouched.
        QTest::newRow("long commit") << "feature-x-0123456789ab" << "feature-x-456789ab";
    }
    void displayLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(AppBuildInfo::displayLabelFor(label), shown);
    }

    void buildLabelIsBranchAndCommit()
    {
        // Accepts a branch, a dash and exactly eight lowercase hex digits, or the fixed text
        // main-unknown. The branch may hold dashes itself, since .+ matches them as well.
        static const QRegularExpression form(QStringLiteral("^(.+-[0-9a-f]{8}|main-unknown)$"));
        QVERIFY2(form.match(AppBuildInfo::buildLabel()).hasMatch(), qPrintable(AppBuildInfo::buildLabel()));
        // A label of this form has no blanks to trim and no long commit to cut, so the display
        // form must equal it.
        QCOMPARE(AppBuildInfo::displayLabel(), AppBuildInfo::buildLabel());
    }

    void linkLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("label");
        QTest::newRow("de sick leave") << "de" << "/activity/vacation-planning/sick"
                                       << "Aktivität" + kArrow + "Abwesenheit" + kArrow + "Krankmeldung";
        QTest::newRow("en requests") << "en" << "/activity/vacation-planning/requests"
                                     << "Activity" + kArrow + "Absence" + kArrow + "Requests";
        // An unknown third segment is dropped and the label ends at the last known one. The row
        // "en unknown second" shows the same for the second segment.
        QTest::newRow("en absence, other third") << "en" << "/activity/vacation-planning/x"
                                                 << "Activity" + kArrow + "Absence";
        // The query takes no part in finding the words.
        QTest::newRow("de members with query") << "de" << "/activity/administration/members?tab=2"
                                               << "Aktivität" + kArrow + "Verwaltung" + kArrow + "Mitglieder";
        QTest::newRow("en departments") << "en" << "/activity/administration/departments"
                                        << "Activity" + kArrow + "Administration" + kArrow + "Departments";
        QTest::newRow("de bookings") << "de" << "/activity/bookings" << "Aktivität" + kArrow + "Buchungen";
        QTest::newRow("en calendar") << "en" << "/activity/appointments" << "Activity" + kArrow + "Calendar";
        QTest::newRow("fr falls back to en") << "fr" << "/activity/shift-planning"
                                             << "Activity" + kArrow + "Shift planning";
        QTest::newRow("en unknown second") << "en" << "/activity/nothing-here" << "Activity";
        QTest::newRow("en no second") << "en" << "/activity" << "Activity";
        // The path is just "/" here, so the route is read from the fragment. Its second segment,
        // appearance, adds nothing to the label.
        QTest::newRow("de fragment route") << "de" << "https://app.palvero.example/#/settings/appearance"
                                           << "Einstellungen";
        QTest::newRow("en fragment route") << "en" << "https://app.palvero.example/#/settings/appearance"
                                           << "Settings";
        QTest::newRow("empty path, fragment") << "de" << "https://app.palvero.example#/profile" << "Profil";
        // A path other than "/" is used even when a known route follows in the fragment. As /x is
        // unknown, the path itself becomes the label.
        QTest::newRow("path wins over fragment") << "en" << "https://app.palvero.example/x#/settings" << "/x";
        QTest::newRow("unknown route") << "en" << "/companySettings/company" << "/companySettings/company";
        QTest::newRow("root") << "de" << "/" << "/";
        QTest::newRow("empty") << "en" << "" << "/";
    }
    void linkLabel()
    {
        QFETCH(QString, language);
        QFETCH(QString, location);
        QFETCH(QString, label);
        QCOMPARE(palveroLinkLabel(QLocale(language), QUrl(location)), label);
    }

    void linkBodyKeepsKeyOrder()
    {
        const QUrl location(QStringLiteral("/activity/bookings?tab=1"));
        const QUrl share(QStringLiteral("https://app.palvero.example/#/activity/bookings?tab=1"));
        const Json body = buildPalveroLinkBodyJson(share, palveroLinkLabel(QLocale(QLocale::English), location),
                                                   location);
        // The body is compared as text, so the order of the keys and the unescaped arrow count
        // too. The label leaves out the query, while location and href keep it.
        const std::string expected = "{\"type\":\"palvero_link\",\"v\":1,"
                                     "\"label\":\"Activity \u2192 Bookings\","
                                     "\"location\":\"/activity/bookings?tab=1\","
                                     "\"href\":\"https://app.palvero.example/#/activity/bookings?tab=1\"}";
        QCOMPARE(body.dump(), expected);
    }

    void openExternalUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("opener"); // 0 answers true, 1 answers false, 2 throws
        QTest::addColumn<bool>("called");
        QTest::addColumn<bool>("result");
        QTest::newRow("ampersand and quotes")
            << "https://example.com/a?x=1&y=\"q\"&z='r'" << 0 << true << true;
        QTest::newRow("mail link") << "mailto:someone@example.com" << 0 << true << true;
        // An empty URL is answered with false and the opener is not asked.
        QTest::newRow("empty") << "" << 0 << false << false;
        QTest::newRow("system refuses") << "https://example.com" << 1 << true << false;
        QTest::newRow("opener throws") << "https://example.com" << 2 << true << false;
    }
    void openExternalUrl()
    {
        QFETCH(QString, url);
        QFETCH(int, opener);
        QFETCH(bool, called);
        QFETCH(bool, result);
        QList<QUrl> opened;
        // The target is recorded before the throw, so the row "opener throws" can still prove that
        // one call was made. openExternalUrl has to turn the exception into false, as waitFor
        // could not hand it on.
        _context->setUrlOpener([&opened, opener](const QUrl &target) {
            opened.append(target);
            if (opener == 2)
                throw std::runtime_error("no handler");
            return opener == 0;
        });
        QCOMPARE(QCoro::waitFor(palvero::openExternalUrl(*_context, QUrl(url))), result);
        QCOMPARE(opened.size(), called ? 1 : 0);
        // Comparing the encoded forms shows that the ampersand and quotes reach the opener without
        // being changed or encoded twice.
        if (called)
            QCOMPARE(opened.first().toEncoded(), QUrl(url).toEncoded());
    }

    void saveWritesChosenPath_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("offered");
        QTest::newRow("plain name") << "invoice-17.pdf" << "invoice-17.pdf";
        QTest::newRow("folders stripped") << "../../.config/report.pdf" << "report.pdf";
    }
    void saveWritesChosenPath()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, offered);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.pdf"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // These 24 bytes are longer than the 8 saved below, so a save that did not truncate
            // would leave a tail and fail the comparison. The inner scope closes the file before
            // the save starts.
            old.write("older and longer content");
        }
        _dialogs->setSavePath(target);
        const QList<FileTypeGroup> groups{
            {QStringLiteral("PDF"), {QStringLiteral("pdf")}, {QStringLiteral("application/pdf")}}};

        const auto path = QCoro::waitFor(
            saveBytesToUserLocation(*_context, QByteArrayLiteral("%PDF-1.7"), suggested, groups));
        QCOMPARE(path, std::optional<QString>(target));
        QCOMPARE(readAll(target), QByteArrayLiteral("%PDF-1.7"));
        QCOMPARE(_dialogs->saveRequests().size(), 1);
        // The dialog gets the bare file name: ../../.config/report.pdf is offered as report.pdf,
        // so a suggested name cannot choose the folder.
        QCOMPARE(_dialogs->saveRequests().first().suggestedName, offered);
        QCOMPARE(_dialogs->saveRequests().first().acceptedTypeGroups.size(), 1);
        QCOMPARE(_dialogs->saveRequests().first().acceptedTypeGroups.first().mimeTypes,
                 QStringList{QStringLiteral("application/pdf")});
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir dir;
        // No path is how the fake dialog reports a cancelled choice. The save then returns an
        // empty optional and raises nothing.
        _dialogs->setSavePath(std::nullopt);
        const auto path = QCoro::waitFor(
            saveBytesToUserLocation(*_context, QByteArrayLiteral("data"), QStringLiteral("x.bin")));
        QVERIFY(!path);
        // Leaving out the type groups hands the dialog an empty list.
        QVERIFY(_dialogs->saveRequests().first().acceptedTypeGroups.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void failedSaveRaises_data()
    {
        QTest::addColumn<bool>("withPlugin");
        QTest::newRow("unwritable path") << true;
        QTest::newRow("no dialog plug-in") << false;
    }
    void failedSaveRaises()
    {
        QFETCH(bool, withPlugin);
        QTemporaryDir dir;
        // Without the plug-in there is no dialog to ask, and this too must surface as a
        // SaveFileError. The save path set below then plays no part.
        if (!withPlugin)
            _registrar->unregisterPlugin(engine::FileDialogs::pluginName());
        _dialogs->setSavePath(dir.filePath(QStringLiteral("missing/folder/out.bin")));
        const QString error = QCoro::waitFor(saveError(_context.get(), QStringLiteral("out.bin")));
        QVERIFY2(!error.isEmpty(), "the failure must reach the caller");
        // Saving does not create the folders of the chosen path, so missing/ must still be absent
        // after the failure.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
    }

private:
    std::unique_ptr<engine::PluginRegistrar> _registrar;
    std::unique_ptr<EngineContext> _context;
    std::unique_ptr<test::FakeFileDialogs> _dialogs;
};

} // namespace tst_utilities

QTEST_MAIN(tst_utilities::TestUtilities)
#include "tst_utilities.moc"
