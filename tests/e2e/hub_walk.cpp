#include "tests/e2e/hub_walk.h"

#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstdio>
#include <memory>

#include <X11/Xlib.h>

namespace palvero::test {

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
    return waitUntil(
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
        std::optional<std::pair<unsigned long, ProbedCell>> entry;
        waitUntil([&] { return (entry = anyCellStartingWith(hub, text, combo->window)).has_value(); }, 1500);
        const bool picked = entry ? click(entry->first, entry->second.rect.center())
                                  : typeText(text) && keys({QStringLiteral("Return")});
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
