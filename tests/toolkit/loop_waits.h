#pragma once

// Waits on the event loop before a check that nothing more happens on screen.

#include "tests/toolkit/outlast.h"
#include "toolkit/spinner.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace palvero::test {

/// The window is exposed, no spinner in it still turns (a covered one stops at its next tick)
/// and no update is left pending: what it shows now is drawn. The window is drawn at once
/// (repaint()) at the end: an update asked for before is otherwise delivered by a platform timer
/// (QWindow::requestUpdate) that may fire only during the caller's observation.
inline bool waitForFirstFrame(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    const bool still = QTest::qWaitFor(
        [window] {
            const QList<Spinner *> spinners = window->findChildren<Spinner *>();
            return std::none_of(spinners.cbegin(), spinners.cend(), [](const Spinner *s) { return s->isAnimating(); });
        },
        20'000);
    QCoreApplication::sendPostedEvents();
    window->repaint();
    QCoreApplication::sendPostedEvents();
    return still;
}

} // namespace palvero::test
