// Repaints of the GPS picker's map preview at the picker's size, at the three zooms it uses.
#include "views/desktop/timetracking_admin/gps_location_picker_dialog.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace palvero;

int main(int argc, char **argv)
{
    // Set before the QApplication is built, since Qt picks its platform plugin there; with
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MercatorPreview preview;
    preview.resize(588, 560);
    preview.setSelected({52.520008, 13.404954});
    preview.setRadiusMetres(150);
    // Has the preview's own 588 x 560, so each render fills it once, and it is reused so that no
    // allocation falls into the timed part.
    QImage target(preview.size(), QImage::Format_ARGB32_Premultiplied);
    for (const double zoom : {13.0, 15.0, 16.0}) {
        preview.setView({52.520008, 13.404954}, zoom);
        preview.render(&target); // warm up
        constexpr int kRounds = 200;
        double worst = 0;
        double total = 0;
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            preview.render(&target);
            // Nanoseconds to milliseconds: 2,500,000 ns become 2.5 ms. Only the render call lies
            // between start and this reading.
            const double ms = timer.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("zoom %.0f: repaint mean %.3f ms, worst %.3f ms\n", zoom, total / kRounds, worst);
    }
    return 0;
}
