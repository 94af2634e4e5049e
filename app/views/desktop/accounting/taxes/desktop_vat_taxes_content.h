#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace palvero {

class EngineContext;

/// The VAT and taxes page: a title and one section's view (0 tax rates, 1 tax codes, 2 tax
/// periods, 3 VAT returns, 4 OSS report; other numbers are clamped into that range).
class DesktopVatTaxesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    /// The clamped section, under the name the page map gives its argument.
    Q_PROPERTY(int view READ section CONSTANT)
public:
    DesktopVatTaxesContent(EngineContext &context, bool embedded, int section, QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }
    /// The clamped section.
    int section() const { return _section; }
    /// The section's view.
    QWidget *view() const { return _view; }

private:
    bool _embedded;
    int _section;
    QLabel *_title;
    QWidget *_view;
};

} // namespace palvero
