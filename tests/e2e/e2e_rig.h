#pragma once

// What the tests of the whole program share: the development backend as a process on the
// client's port, a private X server, the real program started on it, a user's keys and clicks
// through xdotool, deep links, screenshots and the backend's API over HTTP.

#include "tests/support/x_display.h"

#include <nlohmann/json.hpp>

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QProcess>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>

#include <optional>

namespace palvero::test {

using E2eJson = nlohmann::json;

// The client's development environment is fixed to this port.
inline constexpr quint16 kDevPort = 9999;
inline constexpr const char *kDemoPassword = "e2e-seeded-pass";
inline const QString kHubTitle = QStringLiteral("Palvero Hub");

/// Ends a process of the test on every path: asked first, then killed.
void endProcess(QProcess &process);

struct Credentials {
    QString email;
    QString password;
};

/// The session logs the program wrote under `appData`.
QString logsText(const QString &appData);

/// The program's settings in `appData` name the development backend.
bool pointAtDevelopmentServer(const QString &appData);

/// Whether `region` shows anything else in `now` than in `before`.
bool regionDiffers(const QImage &now, const QImage &before, const QRect &region);

/// A cell an item view of the running program shows, or a tab of a tab bar.
struct ProbedCell {
    int row = -1;
    int column = -1;
    QString text;
    QRect rect; ///< in its top-level window, the part inside the view's viewport
};

/// A widget of the running program, as its widget probe saw it.
struct ProbedWidget {
    QString name;
    QString className;
    QString text;
    QString title;
    unsigned long window = 0;
    QRect rect;  ///< in its top-level window
    QRect shown; ///< the part of `rect` not scrolled or clipped away
    bool enabled = false;
    bool checked = false;
    QList<ProbedCell> cells; ///< for an item view: the cells it shows; for a tab bar: its tabs
    int rows = -1;           ///< for an item view: the rows of its model
    int scrollValue = -1;    ///< for a scroll area: where its vertical scroll bar stands
    int scrollMaximum = -1;

    bool clipped() const { return shown.isEmpty(); }
    /// Where a click reaches it.
    QPoint center() const { return shown.center(); }
};

/// The test's side of the devserver, the X server and the program's windows.
class EndToEndRig {
public:
    EndToEndRig() = default;
    EndToEndRig(const EndToEndRig &) = delete;
    EndToEndRig &operator=(const EndToEndRig &) = delete;

    /// Finds xdotool and starts the X server; a message on failure.
    QString startDesktop();

    /// Starts the development backend on the client's port with a seeded demo password.
    bool startServer(QProcess &server, const QString &data, const QStringList &extra = {});

    /// Everything the development backend printed so far (its request lines among it).
    QString serverLog(QProcess &server);

    Credentials demoOwner() const;
    QString firstDemoMember() const;
    QString secondDemoMember() const;

    /// Signs in over HTTP as the program would; the bearer token, empty on failure.
    QString signInOverHttp(const QString &email, const QString &password);
    /// A GET of the development backend's API as the holder of `token`; null when it failed.
    E2eJson getOverHttp(const QString &pathAndQuery, const QString &token);
    /// A request with a JSON body (POST, PUT, DELETE) as the holder of `token`; null when it failed.
    E2eJson sendOverHttp(const QByteArray &method, const QString &path, const E2eJson &body, const QString &token);

    /// The theme chosen in the mandatory onboarding.
    enum class Theme { light, dark };

    /// Gives the window the X focus, as a window manager would on a click.
    bool focusWindow(_XDisplay *display, unsigned long target);

    /// A left click at `at` in `window`.
    bool click(unsigned long window, QPoint at);
    /// Presses the left button at `from` in `window`, moves to `to` in a few steps and lets go.
    bool drag(unsigned long window, QPoint from, QPoint to, int steps = 4);

    /// Keeps what the screen shows after a step, when the run collects screenshots.
    void saveStep(_XDisplay *display, const QString &step);

    /// The id of the project `project` in the space `space` of the company, empty when none.
    QString projectNamed(const QString &companyId, const QString &space, const QString &project,
                         const QString &token);

    bool xdotool(const QStringList &arguments);
    bool typeText(const QString &text);

    /// Starts the program a second time with `route` as a deep link; that start hands the route
    /// to the running program and ends. On a loaded machine the running program may not answer
    /// the handover in time; the second start then comes up on its own and is ended here, and the
    /// link is given again.
    bool openDeepLink(const QProcessEnvironment &environment, const QString &route);

    /// The shown, named widgets of the program whose probe listens on `probe` (see
    /// widget_probe.cpp); empty when it did not answer.
    static QList<ProbedWidget> probeWidgets(const QString &probe);
    /// The first shown widget named `name`, if any.
    static std::optional<ProbedWidget> probeWidget(const QString &probe, const QString &name);

protected:
    PrivateXServer _x;
    QString _xdotool;
    QString _serverLog;
    QNetworkAccessManager _network;
};

} // namespace palvero::test
