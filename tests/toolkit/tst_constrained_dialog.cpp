#include "toolkit/desktop_constrained_dialog.h"
#include "toolkit/dialog_host.h"

#include <QtTest/QtTest>
using namespace palvero;

namespace {

/// Content that would like more room than the dialog allows.
class WideContent final : public QWidget {
public:
    QSize sizeHint() const override { return {1500, 1100}; }
};

} // namespace

class TestConstrainedDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opened through the host, a large child is held to the maximum, with the padding around it.
    void largeChildIsHeldToTheMaximum()
    {
        QWidget window;
        window.resize(1600, 1200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *child = new WideContent;
        auto *dialog = new DesktopConstrainedDialog(child, QSize(1100, 820), QMargins(12, 12, 12, 12));
        DialogHost::open(&window, dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->width() <= 1100 && dialog->height() <= 820);
        QCOMPARE(child->geometry().topLeft(), QPoint(12, 12));
        QCOMPARE(dialog->rect().right() - child->geometry().right(), 12);
    }
};

QTEST_MAIN(TestConstrainedDialog)
#include "tst_constrained_dialog.moc"
