#pragma once

#include "views/common/placeholder_panel.h"

namespace palvero {

class EngineContext;

/// An accounting page that is not built yet: it keeps the arguments the page map gives it (as
/// properties, so they can be inspected) and says in the user's language that the area is not
/// available yet. Each subclass gives way to the real page of the same name and arguments.
class AccountingPendingPage : public PlaceholderPanel {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    AccountingPendingPage(EngineContext &context, const QString &name, bool embedded, QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }

protected:
    EngineContext &context() const { return _context; }

private:
    void applyTexts();

    EngineContext &_context;
    bool _embedded;
};

/// A pending page that takes nothing but `embedded`; its object name is its class name.
#define PALVERO_PLAIN_ACCOUNTING_PAGE(Name)                                                                   \
    class Name final : public AccountingPendingPage {                                                          \
    public:                                                                                                    \
        Name(EngineContext &context, bool embedded, QWidget *parent = nullptr)                                 \
            : AccountingPendingPage(context, QStringLiteral(#Name), embedded, parent)                          \
        {                                                                                                      \
        }                                                                                                      \
    };

} // namespace palvero
