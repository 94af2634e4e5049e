#include "tests/e2e/hub_walk.h"

#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <X11/Xlib.h>

namespace palvero::test {

void HubWalk::openDesktop()
{
    if (!PrivateXServer::isInstalled())
        QSKIP("Xvfb is not installed");
    const QString failure = startDesktop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    _display = openDisplay(_x.display());
    QVERIFY(_display);
}

void HubWalk::closeDesktop()
{
    if (_display)
        XCloseDisplay(_display);
    _display = nullptr;
    _x.stop();
}

bool HubWalk::launch(Hub &hub)
{
    if (!pointAtDevelopmentServer(hub.appData.path()))
        return false;
    hub.probe = hub.appData.filePath(QStringLiteral("probe"));
    hub.environment = _x.programEnvironment(hub.appData.path(), freeLoopbackPort());
    // The autostart entry and other desktop files stay inside the test's folder.
    hub.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), hub.appData.filePath(QStringLiteral("xdg-config")));
    hub.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PALVERO_WIDGET_PROBE_PATH));
    hub.environment.insert(QStringLiteral("PALVERO_WIDGET_PROBE"), hub.probe);
    hub.process.setProcessEnvironment(hub.environment);
    hub.process.setProcessChannelMode(QProcess::ForwardedChannels);
    hub.process.start(QStringLiteral(PALVERO_HUB_PATH), {});
    if (!hub.process.waitForStarted())
        return false;
    const bool shown = waitUntil(
        [&] {
            for (const ProbedWidget &widget : probeWidgets(hub.probe)) {
                if (widget.title == kHubTitle && widget.rect.topLeft() == QPoint() && widget.rect.width() >= 1280) {
                    hub.window = widget.window;
                    return true;
                }
            }
            return false;
        },
        20000);
    if (shown)
        _probes.insert(hub.window, hub.probe);
    return shown;
}

bool HubWalk::bringForward(_XDisplay *display, const Hub &hub)
{
    return waitUntil(
        [&] {
            XRaiseWindow(display, hub.window);
            return focusWindow(display, hub.window);
        },
        10000);
}

bool HubWalk::signInAtLoginWindow(QProcess &server, _XDisplay *display, unsigned long window,
                                  const Credentials &credentials, bool throughOnboarding, Theme theme)
{
    // The e-mail field has the focus as soon as the window maps: e-mail, Tab, password.
    // Without a window manager the test gives the window the X focus itself.
    if (!QTest::qWaitFor([&] { return focusWindow(display, window); }, 10000) || !typeText(credentials.email) || !xdotool({QStringLiteral("key"), QStringLiteral("Tab")})
        || !typeText(credentials.password))
        return false;
    // Enter in the password field signs in once the start-up update check has ended; until
    // then it does nothing, so it is pressed again. Sign-ins of others may already be in the
    // server's log; this waits for the program's.
    const qsizetype signInsBefore = serverLog(server).count("POST /api/auth/login 200");
    const qsizetype usersBefore = _serverLog.count("GET /api/company/users 200");
    const qsizetype onboardingsBefore = _serverLog.count("PUT /api/user/onboarding/complete 200");
    const auto signInSent = [&] { return serverLog(server).count("POST /api/auth/login") > signInsBefore; };
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
            return false;
        if (QTest::qWaitFor(signInSent, 2000))
            break;
    }
    if (_serverLog.count("POST /api/auth/login 200") <= signInsBefore
        || !QTest::qWaitFor([&] { return serverLog(server).count("GET /api/company/users 200") > usersBefore; },
                            15000)) {
        qWarning("the sign-in of %s did not go through:\n%s", qPrintable(credentials.email), qPrintable(_serverLog));
        return false;
    }
    if (!throughOnboarding)
        return true;
    // The demo owner has not been through the onboarding: it asks for language and theme,
    // with the focus on the language; a Tab reaches the theme (light, then dark), one more "Save".
    // The keys go to the window with the X focus, which the typing above gave it.
    const QString probe = _probes.value(window);
    if (!QTest::qWaitFor([&] { return probeWidget(probe, QStringLiteral("mandatoryOnboardingDialog")).has_value(); },
                         15000)) {
        qWarning("the onboarding did not show for %s", qPrintable(credentials.email));
        return false;
    }
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Tab")};
    if (theme == Theme::dark)
        keys << QStringLiteral("Down");
    if (!xdotool(keys << QStringLiteral("Tab") << QStringLiteral("space")))
        return false;
    if (!QTest::qWaitFor(
            [&] { return serverLog(server).count("PUT /api/user/onboarding/complete 200") > onboardingsBefore; },
            15000)) {
        qWarning("the onboarding of %s was not completed:\n%s", qPrintable(credentials.email), qPrintable(_serverLog));
        return false;
    }
    return true;
}

QProcessEnvironment HubWalk::withoutProbe(const Hub &hub)
{
    QProcessEnvironment environment = hub.environment;
    environment.remove(QStringLiteral("LD_PRELOAD"));
    environment.remove(QStringLiteral("PALVERO_WIDGET_PROBE"));
    return environment;
}

std::optional<ProbedWidget> HubWalk::widgetOf(const Hub &hub, const QString &name)
{
    return probeWidget(hub.probe, name);
}

bool HubWalk::waitForWidget(const Hub &hub, const QString &name, int timeout)
{
    return waitUntil([&] { return widgetOf(hub, name).has_value(); }, timeout);
}

bool HubWalk::waitForWidgetGone(const Hub &hub, const QString &name, int timeout)
{
    return waitUntil([&] { return !widgetOf(hub, name).has_value(); }, timeout);
}

QString HubWalk::widgetText(const Hub &hub, const QString &name)
{
    const std::optional<ProbedWidget> widget = widgetOf(hub, name);
    return widget ? widget->text : QString();
}

int HubWalk::count(const Hub &hub, const QString &name)
{
    int shown = 0;
    for (const ProbedWidget &widget : probeWidgets(hub.probe))
        shown += widget.name == name && !widget.clipped();
    return shown;
}

QString HubWalk::names(const Hub &hub)
{
    QStringList shown;
    for (const ProbedWidget &widget : probeWidgets(hub.probe))
        if (!widget.clipped() && !widget.name.isEmpty())
            shown << widget.name;
    const QString text = shown.join(QLatin1Char(' '));
    // A test's message is cut short; the whole list goes to the log.
    fprintf(stderr, "shown widgets: %s\n", qPrintable(text));
    return text;
}

std::optional<ProbedWidget> HubWalk::withText(const Hub &hub, const QString &name, const QString &text)
{
    for (const ProbedWidget &widget : probeWidgets(hub.probe))
        if (widget.name == name && !widget.clipped() && widget.text.contains(text))
            return widget;
    return std::nullopt;
}

bool HubWalk::hasWidgetText(const Hub &hub, const QString &name, const QString &text)
{
    const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
    return std::any_of(widgets.begin(), widgets.end(),
                       [&](const ProbedWidget &widget) { return widget.name == name && widget.text.contains(text); });
}

bool HubWalk::waitForMenu(const Hub &hub)
{
    return waitUntil([&] {
        const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
        return std::any_of(widgets.begin(), widgets.end(),
                           [](const ProbedWidget &widget) { return widget.className == QStringLiteral("QMenu"); });
    });
}

bool HubWalk::waitForQuestion(const Hub &hub, int timeout)
{
    return waitUntil(
        [&] { return widgetOf(hub, QStringLiteral("confirmDialog")) || widgetOf(hub, QStringLiteral("choiceDialog")); },
        timeout);
}

bool HubWalk::confirmQuestion(const Hub &hub)
{
    if (widgetOf(hub, QStringLiteral("confirmDialog")))
        return clickWidget(hub, QStringLiteral("confirmButton"));
    // The choice dialog lists its answers in order, the confirming one last.
    std::optional<ProbedWidget> last;
    for (const ProbedWidget &widget : probeWidgets(hub.probe))
        if (widget.name.startsWith(QStringLiteral("choiceButton_")) && !widget.clipped()
            && (!last || widget.name > last->name))
            last = widget;
    return last && click(last->window, last->center());
}

bool HubWalk::openChatWith(const Hub &hub, const QString &name)
{
    if (!widgetOf(hub, QStringLiteral("chatLauncherPanel")) && !clickWidget(hub, QStringLiteral("chatLauncherButton")))
        return false;
    std::optional<ProbedWidget> entry;
    if (!waitUntil([&] { return (entry = withText(hub, QStringLiteral("chatEntryTitle"), name)).has_value(); })) {
        qWarning("no chat entry %s: %s", qPrintable(name), qPrintable(names(hub)));
        return false;
    }
    return click(hub.window, entry->center()) && clickWidget(hub, QStringLiteral("chatComposerField"));
}

bool HubWalk::clickWidget(const Hub &hub, const QString &name)
{
    std::optional<ProbedWidget> widget;
    if (!waitUntil([&] {
            widget = widgetOf(hub, name);
            return widget && widget->enabled;
        })) {
        qWarning("no enabled widget %s; shown: %s", qPrintable(name), qPrintable(names(hub)));
        return false;
    }
    return click(widget->window, widget->center());
}

bool HubWalk::clickButtonText(const Hub &hub, const QString &prefix, const QString &text)
{
    std::optional<ProbedWidget> found;
    if (!waitUntil([&] {
            for (const ProbedWidget &widget : probeWidgets(hub.probe))
                if (widget.name.startsWith(prefix) && widget.text == text && widget.enabled && !widget.clipped()) {
                    found = widget;
                    return true;
                }
            return false;
        })) {
        qWarning("no enabled %s* saying \"%s\"; shown: %s", qPrintable(prefix), qPrintable(text), qPrintable(names(hub)));
        return false;
    }
    return click(found->window, found->center());
}

bool HubWalk::typeInto(const Hub &hub, const QString &name, const QString &text)
{
    // After "--", a text that starts with a minus is not taken for an option of xdotool.
    return clickWidget(hub, name) && keys({QStringLiteral("ctrl+a")})
           && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text})
           && waitUntil([&] { return widgetText(hub, name).contains(text); }, 5000);
}

bool HubWalk::keys(const QStringList &keys)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
}

bool HubWalk::scrollUntilShown(const Hub &hub, const QString &area, const QString &target)
{
    std::optional<ProbedWidget> scroll;
    if (!waitUntil([&] { return (scroll = widgetOf(hub, area)).has_value(); }, 10000)) {
        qWarning("no scroll area %s; shown: %s", qPrintable(area), qPrintable(names(hub)));
        return false;
    }
    for (int turn = 0; turn < 80; ++turn) {
        std::optional<ProbedWidget> found;
        // Shown or scrolled away, but there: a page still building its form adds it late.
        if (!waitUntil(
                [&] {
                    for (const ProbedWidget &widget : probeWidgets(hub.probe))
                        if (widget.name == target && widget.window == scroll->window)
                            found = widget;
                    return found.has_value();
                },
                10000)) {
            qWarning("no %s in %s; shown: %s", qPrintable(target), qPrintable(area), qPrintable(names(hub)));
            return false;
        }
        // Whole, or as much as the area can show of it.
        if (found->shown == found->rect
            || (!found->clipped() && found->shown.height() >= scroll->shown.height() - 8))
            return true;
        // Over the area's right edge, where its scroll bar is: a wheel over one of its fields
        // would change that field instead.
        const QPoint over(scroll->shown.right() - 4, scroll->shown.center().y());
        const bool up = found->rect.top() < scroll->shown.top();
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(scroll->window),
                      QString::number(over.x()), QString::number(over.y()), QStringLiteral("click"),
                      QStringLiteral("--repeat"), QStringLiteral("1"), up ? QStringLiteral("4") : QStringLiteral("5")}))
            return false;
    }
    qWarning("%s did not come into view in %s", qPrintable(target), qPrintable(area));
    return false;
}

bool HubWalk::scrollAndClick(const Hub &hub, const QString &area, const QString &target)
{
    // A page still filling in above the target can push it out of view again after the wheel
    // brought it in: then the wheel turns once more.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!scrollUntilShown(hub, area, target))
            return false;
        std::optional<ProbedWidget> widget;
        if (waitUntil([&] { return (widget = widgetOf(hub, target)) && widget->enabled && !widget->clipped(); }, 2000))
            return click(widget->window, widget->center());
    }
    qWarning("%s did not stay in view in %s; shown: %s", qPrintable(target), qPrintable(area), qPrintable(names(hub)));
    return false;
}

std::optional<ProbedCell> HubWalk::cellWith(const Hub &hub, const QString &view, const QString &text)
{
    const std::optional<ProbedWidget> widget = widgetOf(hub, view);
    if (!widget)
        return std::nullopt;
    for (const ProbedCell &cell : widget->cells)
        if (cell.text.contains(text))
            return cell;
    return std::nullopt;
}

int HubWalk::statusOfGet(const QString &pathAndQuery, const QString &token)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(kDevPort) + pathAndQuery));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(_network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

std::optional<std::pair<unsigned long, ProbedCell>> HubWalk::anyCellStartingWith(const Hub &hub, const QString &text,
                                                                                   unsigned long besides)
{
    for (const ProbedWidget &widget : probeWidgets(hub.probe))
        for (const ProbedCell &cell : widget.cells)
            if (widget.name.isEmpty() && widget.window != besides && cell.text.startsWith(text))
                return std::make_pair(widget.window, cell);
    return std::nullopt;
}

std::optional<ProbedWidget> HubWalk::widgetInside(const Hub &hub, const QString &container, const QString &name)
{
    const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
    for (const ProbedWidget &outer : widgets) {
        if (outer.name != container || outer.clipped())
            continue;
        for (const ProbedWidget &inner : widgets)
            if (inner.name == name && !inner.clipped() && inner.window == outer.window && outer.rect.contains(inner.rect))
                return inner;
    }
    return std::nullopt;
}

bool HubWalk::chooseInCombo(const Hub &hub, const QString &name, const QString &text, const QString &container)
{
    std::optional<ProbedWidget> combo;
    if (!waitUntil([&] {
            combo = container.isEmpty() ? widgetOf(hub, name) : widgetInside(hub, container, name);
            return combo && combo->enabled;
        })) {
        qWarning("no combo box %s; shown: %s", qPrintable(name), qPrintable(names(hub)));
        return false;
    }
    if (combo->text.startsWith(text))
        return true;
    const auto chosen = [&] {
        const std::optional<ProbedWidget> now = container.isEmpty() ? widgetOf(hub, name) : widgetInside(hub, container, name);
        return now && now->text.startsWith(text);
    };
    // The open list is an unnamed view in a window of its own.
    const auto openList = [&] {
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name.isEmpty() && !widget.cells.isEmpty() && widget.window != combo->window)
                return true;
        return false;
    };
    // The list opens as a window of its own; a click before the box has its entries, or one into
    // the list while it still opens, goes unheard: the choice is made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (openList())
            keys({QStringLiteral("Escape")});
        if (!click(combo->window, combo->center()))
            return false;
        if (!waitUntil(openList, 4000))
            continue;
        // An entry in sight is clicked; one further down is typed, which moves the list to it.
        // Only up to the first character beyond ASCII: such a character goes through a key the
        // keymap borrows, and the pause of that remapping ends the list's keyboard search.
        std::optional<std::pair<unsigned long, ProbedCell>> entry;
        waitUntil([&] { return (entry = anyCellStartingWith(hub, text, combo->window)).has_value(); }, 1500);
        const qsizetype plain = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7e; })
                                - text.cbegin();
        const bool picked = entry ? click(entry->first, entry->second.rect.center())
                                  : typeText(text.left(plain)) && keys({QStringLiteral("Return")});
        if (picked && waitUntil(chosen, 3000))
            return true;
    }
    qWarning("the combo box %s did not take \"%s\"", qPrintable(name), qPrintable(text));
    return false;
}

bool HubWalk::waitUntil(const std::function<bool()> &check, int timeout)
{
    return QTest::qWaitFor(check, timeout);
}

} // namespace palvero::test
