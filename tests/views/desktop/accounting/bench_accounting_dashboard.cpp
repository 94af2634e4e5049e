// Figures of the accounting dashboard, run by hand:
//   bench_accounting_dashboard
// 1. painting a sparkline of 3,650 points (ten years of days) at a panel's size;
// 2. a width change of the page with all 17 items: the column rule and the layout of every item.

#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_charts.h"
#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace palvero;
using namespace palvero::test;

namespace {

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QList<double> values;
    for (int i = 0; i < 3650; ++i)
        values.append(std::sin(i / 30.0) * 800 + ((i * 7919) % 13) * 25.0 - 100); // a noisy daily net
    QImage image(720, 260, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int run = 0; run < 40; ++run) {
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        paintSparkline(painter, QSizeF(image.size()), values, QColor(0x4C, 0xAF, 0x50));
        painter.end();
        paints.push_back(ms(timer));
    }
    std::printf("sparkline of 3650 points at 720x260, drawn anew: median %.2f ms, worst %.2f ms (limit 4 ms)\n",
                median(paints), *std::max_element(paints.begin(), paints.end()));
    {
        AccountingSparkline chart;
        chart.resize(720, 260);
        chart.setSeries(values, QColor(0x4C, 0xAF, 0x50));
        QPixmap target(chart.size());
        chart.render(&target); // the first paint draws the series
        std::vector<double> repaints;
        for (int run = 0; run < 40; ++run) {
            QElapsedTimer timer;
            timer.start();
            chart.render(&target);
            repaints.push_back(ms(timer));
        }
        std::printf("the same sparkline repainted by its widget: median %.2f ms\n", median(repaints));
    }

    InvoiceFixture fixture;
    fixture.backend().setDefaultReply(reply(200, Json::object()));
    DesktopAccountingDashboardContent page(*fixture.engine.context, {});
    page.resize(1200, 900);
    page.show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 1500) // the first reload, so that no rebuild falls into the figures
        app.processEvents();
    std::vector<double> layouts;
    for (int run = 0; run < 40; ++run) {
        const int width = run % 2 ? 1160 : 1159; // across the rule's step from three to two columns
        QElapsedTimer timer;
        timer.start();
        page.resize(width, 900);
        page.layout()->activate();
        page.findChild<QWidget *>(QStringLiteral("dashboardPanels"))->parentWidget()->layout()->activate();
        page.layoutPanels();
        page.findChild<QWidget *>(QStringLiteral("dashboardPanels"))->layout()->activate();
        layouts.push_back(ms(timer));
        app.processEvents();
    }
    std::printf("width change with all 17 items: median %.2f ms, worst %.2f ms (limit 16 ms)\n", median(layouts),
                *std::max_element(layouts.begin(), layouts.end()));
    return 0;
}
