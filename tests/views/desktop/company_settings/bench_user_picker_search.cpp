// Types a search into the user picker's pop-up over 2,000 members, one key at a time, and prints
// the slowest and the mean time per keystroke (filter and list update).
#include "toolkit/search_picker.h"
#include "viewmodels/company_settings/company_organization_labels.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

using namespace palvero;

int main(int argc, char **argv)
{
    // The platform plugin is loaded when QApplication is constructed, so this has to be set before
    // it; the benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Jonas"), QStringLiteral("Miriam"),
                               QStringLiteral("Lukas"), QStringLiteral("Sophie"), QStringLiteral("Elias")};
    const QStringList last = {QStringLiteral("Berger"), QStringLiteral("Keller"), QStringLiteral("Hoffmann"),
                              QStringLiteral("Schulz"), QStringLiteral("Wagner"), QStringLiteral("Becker")};
    QList<mervane_shared::User> members;
    QStringList labels, keys;
    for (int i = 0; i < 2000; ++i) {
        mervane_shared::User user;
        user.id = QStringLiteral("u%1").arg(i);
        user.firstname = first[i % first.size()];
        // First names change with each i and last names after each six, so i = 13 gives first[1]
        // and last[2], Jonas Hoffmann13. The appended number keeps the last names distinct.
        user.lastname = last[(i / first.size()) % last.size()] + QString::number(i);
        user.email = QStringLiteral("person%1@example.com").arg(i);
        members << user;
        labels << organization_labels::memberLabel(user);
        keys << *user.id;
    }
    QWidget window;
    window.resize(900, 700);
    auto *picker = new SearchPicker(&window);
    picker->setGeometry(20, 20, 400, 60);
    window.show();
    // The filter gets a row number and reads members by reference, so members, labels and keys
    // must keep the same order, and members must outlive the picker.
    picker->setFilter([&members](int row, const QString &search) { return organization_labels::memberMatches(members[row], search); });
    picker->setItems(labels, keys);
    picker->openPopup();
    app.processEvents();

    const QString typed = QStringLiteral("keller1");
    qint64 slowest = 0, total = 0;
    int keystrokes = 0;
    for (int round = 0; round < 20; ++round) {
        // Clearing runs before the timer starts, so the return to the full list is not measured.
        picker->searchField()->clear();
        app.processEvents();
        for (int i = 1; i <= typed.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            picker->searchField()->setText(typed.left(i));
            app.processEvents();
            const qint64 ns = timer.nsecsElapsed();
            slowest = qMax(slowest, ns);
            total += ns;
            ++keystrokes;
        }
    }
    // Seven characters in 20 rounds give 140 keystrokes. The mean is divided in whole nanoseconds
    // first and then turned into milliseconds.
    QTextStream(stdout) << "members 2000, keystrokes " << keystrokes << ", shown at the end "
                        << picker->shownLabels().size() << ", mean " << QString::number(total / keystrokes / 1e6, 'f', 3)
                        << " ms, slowest " << QString::number(slowest / 1e6, 'f', 3) << " ms\n";
    // The exit status depends on the slowest keystroke alone: 10 ms or more gives 1, whatever the
    // mean is.
    return slowest < 10'000'000 ? 0 : 1;
}
