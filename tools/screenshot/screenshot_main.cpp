// Renders a screen in the light and then, on the same open window, the dark theme:
//   palvero-screenshot <screen|--list> <output dir> [width height] [de|en]
// writes <output dir>/<screen>-light.png and <screen>-dark.png.

#include "app_modules.h"
#include "tools/screenshot/screenshot_screens.h"

#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "views/common/application_theme.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>

using namespace palvero;

namespace {

// Default wait in milliseconds before each picture, so that loading and repainting can finish; a
// screen's own settleMs replaces it when above zero.
constexpr int kSettleMs = 300;

// Member order matters: members are destroyed in reverse, so the window goes before the context
// that its pages refer to.
struct Run {
    screenshot::Screen screen;
    QString outDir;
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<QWidget> window;
    int failures = 0;

    void grab(const QString &variant)
    {
        const QString path = QDir(outDir).filePath(screen.name + QLatin1Char('-') + variant + QStringLiteral(".png"));
        QPixmap picture = window->grab();
        // Drop-downs and menus are windows of their own; they go over the picture where they stand.
        QPainter painter(&picture);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Maps the popup's corner through global coordinates: at (130, 240), with the window's
            // at (100, 200), it is drawn at (30, 40).
            if (top != window.get() && top->isVisible() && top->windowType() == Qt::Popup)
                painter.drawPixmap(window->mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
        }
        // The painter must let go of the pixmap before it is saved.
        painter.end();
        if (!picture.save(path)) {
            QTextStream(stderr) << "could not write " << path << "\n";
            // A failed write is only counted, so the dark picture is still tried and the exit code
            // reports the failure at the end.
            ++failures;
            return;
        }
        QTextStream(stdout) << path << "\n";
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QList<screenshot::Screen> screens = screenshot::screens();
    // Checking the size first keeps at(1) in range. A lone --list also lands here and returns 0;
    // other short calls return 2.
    if (args.size() < 3 || args.at(1) == u"--list") {
        QTextStream out(stdout);
        out << "usage: palvero-screenshot <screen> <output dir> [width height] [de|en]\nscreens:";
        for (const screenshot::Screen &s : screens)
            out << ' ' << s.name;
        out << "\n";
        return args.size() >= 2 && args.at(1) == u"--list" ? 0 : 2;
    }
    auto found = std::find_if(screens.begin(), screens.end(), [&](const auto &s) { return s.name == args.at(1); });
    if (found == screens.end()) {
        QTextStream(stderr) << "unknown screen " << args.at(1) << "\n";
        return 2;
    }

    // Keep the tool off the user's real application folder.
    QTemporaryDir appData;
    // Set before the context is created, so that its settings already resolve to the temporary
    // folder.
    qputenv("APPDATA", appData.path().toUtf8());

    engine::PluginRegistrar registrar;
    Run run{*found, args.at(2), std::make_unique<EngineContext>(&registrar), std::make_unique<QWidget>()};
    registerAppModules(run.context->moduleRegistry());
    QDir().mkpath(run.outDir);
    // The language is the fifth argument, so it can only be given along with width and height.
    if (args.size() >= 6)
        run.context->settings().localeNotifier.setValue(QLocale(args.at(5)));
    // The window exists already and keeps the locale it was made with.
    QLocale::setDefault(run.context->localizationScope().locale());
    run.window->setLocale(QLocale());
    installThemeOnApplication(run.context->theme());
    // A width without a height is ignored and 900 x 560 applies. The resize precedes the build so
    // that a screen can set its own size.
    run.window->resize(args.size() >= 5 ? args.at(3).toInt() : 900, args.size() >= 5 ? args.at(4).toInt() : 560);
    run.screen.build(*run.context, *run.window);
    run.window->show();
    if (run.screen.afterShow)
        run.screen.afterShow(*run.context, *run.window);

    const int settle = run.screen.settleMs > 0 ? run.screen.settleMs : kSettleMs;
    // The references stay valid because `run`, `settle` and `app` live in main until exec returns.
    // The second wait starts only after the theme switch, giving the window time to repaint.
    QTimer::singleShot(settle, &app, [&] {
        run.grab(QStringLiteral("light"));
        run.context->settings().isDarkModeNotifier.setValue(true);
        QTimer::singleShot(settle, &app, [&] {
            run.grab(QStringLiteral("dark"));
            app.exit(run.failures ? 1 : 0);
        });
    });
    const int rc = app.exec();
    // Destroys the pages and their loopback servers while the context and the application still
    // exist.
    run.window.reset();
    return rc;
}
