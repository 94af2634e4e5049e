// Highlighting the mentions of a 10,000-character composer text, one keystroke at a time (the
// keystroke goes into the middle of the text); prints the median.
#include "views/desktop/plantrail/plantrail_mention_highlighter.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString text;
    while (text.size() < 10'000)
        text += QStringLiteral("Bitte @anna.berger und @jonas.keller die Fronten prüfen, danke! ");
    text.truncate(10'000);
    // The composer's document, a plain-text edit as on the page (lines wrap, no line breaks).
    QPlainTextEdit composer;
    composer.resize(600, 200);
    composer.setPlainText(text);
    PlantrailMentionHighlighter highlighter(composer.document(), QColor(0x1a, 0x73, 0xe8));
    composer.show();
    QCoreApplication::processEvents();

    std::vector<double> perKey;
    QTextCursor cursor(composer.document());
    for (int key = 0; key < 200; ++key) {
        cursor.setPosition(5'000 + key);
        QElapsedTimer timer;
        timer.start();
        cursor.insertText(key % 2 ? QStringLiteral("@") : QStringLiteral("a"));
        QCoreApplication::processEvents();
        perKey.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(perKey.begin(), perKey.end());
    std::printf("mention highlighting, 10000-character composer: median %.3f ms, 90th %.3f ms per keystroke\n",
                perKey[perKey.size() / 2], perKey[perKey.size() * 9 / 10]);
    return 0;
}
