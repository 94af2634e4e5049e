#pragma once

#include <QtWidgets/QLabel>

namespace palvero {

/// The version line of the build ("Version: " and its display label, from the screen's texts),
/// faint; white on a dark page.
class AppVersionBadge final : public QLabel {
    Q_OBJECT
public:
    AppVersionBadge(const QString &text, bool dark, QWidget *parent = nullptr);

    bool isDark() const { return _dark; }
    void setDark(bool dark);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    bool _dark;
};

} // namespace palvero
