#pragma once

// The local user-authentication plug-in (the system's sign-in check of the present user).
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::LocalAuth) and register under `LocalAuth::pluginName()`.

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class LocalAuth {
public:
    virtual ~LocalAuth() = default;

    static QString pluginName() { return QStringLiteral("local_auth"); }

    enum class Result { Authenticated, Denied, NotAvailable };
    /// Whether this system can check the present user at all.
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<Result> authenticate(QString reason) = 0;
    /// "not available" and the like, for the log.
    static QString resultText(Result result)
    {
        switch (result) {
        case Result::Authenticated: return QStringLiteral("authenticated");
        case Result::Denied: return QStringLiteral("denied");
        case Result::NotAvailable: break;
        }
        return QStringLiteral("not available");
    }
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::LocalAuth, "org.palvero.engine.LocalAuth/1")
