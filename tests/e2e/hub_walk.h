#pragma once

// A walk-through's side of one running program: started with the widget probe preloaded, driven
// by the objectNames of its widgets, with the clicks and keys a user would give.

#include "tests/e2e/e2e_rig.h"

#include <QtCore/QHash>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <utility>

namespace palvero::test {

/// One running program with its own application folder, single-instance port and probe.
struct Hub {
    QTemporaryDir appData;
    QProcess process;
    QProcessEnvironment environment;
    QString probe;
    unsigned long window = 0;
};

class HubWalk : public EndToEndRig {
protected:
    /// Skips the test where Xvfb is missing; otherwise starts the desktop and connects to it.
    void openDesktop();
    void closeDesktop();

    /// Starts a program on the development backend with the widget probe in it and waits for
    /// its main window.
    bool launch(Hub &hub);
    /// Raises the program's main window and gives it the X focus, as a window manager would.
    bool bringForward(_XDisplay *display, const Hub &hub);
    /// The environment of a later start that hands a deep link over: without the probe.
    static QProcessEnvironment withoutProbe(const Hub &hub);

    /// Types the credentials into the login window of a launched program, signs in and, for a
    /// user who has not been through it, passes the mandatory onboarding with its default
    /// language and `theme`; false (with a warning) when a stage did not come.
    bool signInAtLoginWindow(QProcess &server, _XDisplay *display, unsigned long window,
                             const Credentials &credentials, bool throughOnboarding = true, Theme theme = Theme::light);

    static std::optional<ProbedWidget> widgetOf(const Hub &hub, const QString &name);
    static bool waitForWidget(const Hub &hub, const QString &name, int timeout = 15000);
    static bool waitForWidgetGone(const Hub &hub, const QString &name, int timeout = 15000);
    static QString widgetText(const Hub &hub, const QString &name);
    /// How many widgets named `name` are shown.
    static int count(const Hub &hub, const QString &name);
    /// The first shown widget `name` whose text contains `text`.
    static std::optional<ProbedWidget> withText(const Hub &hub, const QString &name, const QString &text);
    /// Whether a widget `name` on the current pages shows `text`, scrolled into view or not.
    static bool hasWidgetText(const Hub &hub, const QString &name, const QString &text);
    /// The names the program shows, for a failure's message.
    static QString names(const Hub &hub);

    /// Clicks the middle of the shown, enabled widget `name`, once it is there.
    bool clickWidget(const Hub &hub, const QString &name);
    /// Clicks the shown, enabled button whose name starts with `prefix` and whose text is `text`.
    bool clickButtonText(const Hub &hub, const QString &prefix, const QString &text);
    /// Clicks into the field `name`, selects what it holds and types `text` over it.
    bool typeInto(const Hub &hub, const QString &name, const QString &text);
    /// Presses the keys, one xdotool key argument each.
    bool keys(const QStringList &keys);
    /// Turns the wheel over the scroll area `area` until `target` is shown whole.
    bool scrollUntilShown(const Hub &hub, const QString &area, const QString &target);
    /// Turns the wheel over `area` until `target` is shown, then clicks the middle of it.
    bool scrollAndClick(const Hub &hub, const QString &area, const QString &target);

    /// The HTTP status of a GET of the development backend's API as the holder of `token`; 0
    /// when no answer came.
    int statusOfGet(const QString &pathAndQuery, const QString &token);

    /// The first shown cell of the item view `view` whose text holds `text`.
    static std::optional<ProbedCell> cellWith(const Hub &hub, const QString &view, const QString &text);
    /// The first shown cell of an unnamed item view (a combo box's open list) in a window other
    /// than `besides` whose text starts with `text`, with the window it is in.
    static std::optional<std::pair<unsigned long, ProbedCell>> anyCellStartingWith(const Hub &hub, const QString &text,
                                                                                   unsigned long besides);
    /// The shown widget `name` that lies inside the shown widget `container`.
    static std::optional<ProbedWidget> widgetInside(const Hub &hub, const QString &container, const QString &name);
    /// Opens the combo box `name` (found inside `container` when one is given) and picks the
    /// entry that starts with `text`.
    bool chooseInCombo(const Hub &hub, const QString &name, const QString &text, const QString &container = {});
    /// Waits for a menu to pop up.
    static bool waitForMenu(const Hub &hub);
    /// Waits for a question or a notice.
    static bool waitForQuestion(const Hub &hub, int timeout = 15000);
    /// Answers the shown question with its confirming button.
    bool confirmQuestion(const Hub &hub);
    /// Opens the chat launcher and the conversation with the member whose entry reads `name`;
    /// the composer has the focus afterwards.
    bool openChatWith(const Hub &hub, const QString &name);

    /// Waits until `check` holds, up to `timeout` ms.
    static bool waitUntil(const std::function<bool()> &check, int timeout = 15000);

    /// The test's own connection to the private X server.
    _XDisplay *_display = nullptr;

private:
    /// The probe of each launched program, by its main window.
    QHash<unsigned long, QString> _probes;
};

} // namespace palvero::test
