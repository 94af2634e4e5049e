/*
 * Checks how clipboard content becomes a list of chat attachments, using a fake clipboard, real
 * files in a temporary directory and a clock fixed at one instant. Each test fills the clipboard,
 * runs the coroutine to completion and inspects the names, types and bytes it returns. The
 * clipboard and the directory live as long as the test object, so init() empties the clipboard
 * before each test, while files written earlier stay on disk.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/clipboard_attachments_io.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

class TestClipboardAttachments final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(_dir.isValid());
        _clipboard.setImage(QImage());
        _clipboard.setFiles({});
        _clipboard.setText(QString());
        _clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
    }

    void pictureWinsOverFiles()
    {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        _clipboard.setImage(image);
        _clipboard.setFiles({file("a.txt", "x")});
        const auto found = read();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("clipboard_20260307_090503.png"));
        QCOMPARE(found[0].mimeType, QStringLiteral("image/png"));
        QVERIFY(found[0].bytes.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(found[0].bytes, "PNG").size(), QSize(4, 3));
    }

    void filesKeepTheirOrderWithoutMissingOrEmptyOnes()
    {
        // gone.txt is never created and leer.bin has zero bytes; both are skipped and the walk
        // goes on, so two of four paths remain. The upper-case .PDF still maps to application/pdf.
        _clipboard.setFiles({file("a.txt", "eins"), _dir.filePath(QStringLiteral("gone.txt")), file("leer.bin", ""),
                             file("Angebot.PDF", "%PDF-1.4")});
        const auto found = read();
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].name, QStringLiteral("a.txt"));
        QCOMPARE(found[0].bytes, QByteArray("eins"));
        QCOMPARE(found[0].mimeType, QStringLiteral("text/plain"));
        QCOMPARE(found[1].name, QStringLiteral("Angebot.PDF"));
        QCOMPARE(found[1].mimeType, QStringLiteral("application/pdf"));
    }

    void unreadableFileEndsTheWalk()
    {
        // A directory exists but cannot be read as a file. Unlike a missing path it stops the
        // walk, so c.txt behind it is not returned.
        QVERIFY(QDir(_dir.path()).mkdir(QStringLiteral("ordner")));
        _clipboard.setFiles({file("a.txt", "eins"), _dir.filePath(QStringLiteral("ordner")), file("c.txt", "drei")});
        const auto found = read();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("a.txt"));
    }

    void largeFilesAreNamedNotRead()
    {
        // Seven bytes against a limit of 4: the entry is kept with its name and type, but flagged
        // and without content.
        _clipboard.setFiles({file("gross.csv", "1234567")});
        const auto found = QCoro::waitFor(getClipboardAttachments(&_clipboard, *_clock, 4));
        QCOMPARE(found.size(), 1);
        QVERIFY(found[0].tooLarge);
        QVERIFY(found[0].bytes.isEmpty());
        QCOMPARE(found[0].mimeType, QStringLiteral("text/csv"));
    }

    void textAloneGivesNothing()
    {
        _clipboard.setText(QStringLiteral("nur Text"));
        QVERIFY(read().isEmpty());
        QVERIFY(QCoro::waitFor(getClipboardAttachments(nullptr, *_clock)).isEmpty());
    }

private:
    QString file(const char *name, const QByteArray &content)
    {
        const QString path = _dir.filePath(QString::fromUtf8(name));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        // The QFile closes as it leaves scope, so the content is on disk before the caller uses
        // the path.
        return path;
    }
    QList<ClipboardAttachment> read() { return QCoro::waitFor(getClipboardAttachments(&_clipboard, *_clock)); }

    QTemporaryDir _dir;
    FakeClipboard _clipboard;
    std::unique_ptr<FixedClock> _clock;
};

QTEST_MAIN(TestClipboardAttachments)
#include "tst_clipboard_attachments.moc"
